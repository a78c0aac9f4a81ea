// The one classification of the bytes of CSS text, which every stage of the reader reads:
// the selector scan, the block scan and the block cutter. A byte's classes are bits of one
// table entry, so that a loop tells its common bytes apart from the rest with one test of
// the bits it cares about. Also the one rule of where a comment or an HTML comment marker
// starts.
#pragma once

#include <cstddef>
#include <string_view>

#include "vocabulary/char_class.h"

namespace cssfilter::scan {

enum ByteClass : unsigned char {
  kNameChar = 1,              // kept in a property name: letters, digits, "-" and "*"
  kValueChar = 2,             // kept in a value: letters, digits and #.-(),"'%/
  kBlank = 4,                 // white space: one space in a value, dropped elsewhere
  kBlockStop = 8,             // ends a run of plainly collected block text
  kSelectorStop = 16,         // ends a run of plainly collected selector text
  kDroppedFromSelector = 32,  // never enters a selector: white space and control characters
  kControl = 64,              // 0x00 to 0x1F and 0x7F
};

// A run of plainly collected characters ends at the bytes that end the unit ("}" in a
// block; "{", ";" and "@" in a selector text), at those that may start a comment or a
// marker ("/", "<", "-") and at those that are not collected (control characters, and in a
// selector text white space). Everything else is copied a run at a time.
struct ByteClasses {
  unsigned char classes[256] = {};
  constexpr ByteClasses() {
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      unsigned char bits = 0;
      if (isLetter(c) || isDigit(c) || c == '-' || c == '*') bits |= kNameChar;
      if (isLetter(c) || isDigit(c) || std::string_view("#.-(),\"'%/").find(c) != std::string_view::npos)
        bits |= kValueChar;
      if (isWhiteSpace(c)) bits |= kBlank;
      if (isControl(c)) bits |= kControl;
      if (isControl(c) || isWhiteSpace(c)) bits |= kDroppedFromSelector;
      const bool mayStartMarker = c == '/' || c == '<' || c == '-';
      if (isControl(c) || mayStartMarker || c == '}') bits |= kBlockStop;
      if (isControl(c) || isWhiteSpace(c) || mayStartMarker || c == '{' || c == ';' || c == '@')
        bits |= kSelectorStop;
      classes[byte] = bits;
    }
  }
};

inline constexpr ByteClasses kByteClasses;

constexpr unsigned char classesOf(char c) { return kByteClasses.classes[static_cast<unsigned char>(c)]; }

// What starts at `at`, with `left` characters (at least one) from there to the end: a
// comment "/*", or, with at least five characters left, the marker "<!--" or "-->". Reads
// no further than those characters. `first` is at[0], which a loop holds already (a store
// through the text could otherwise make it read again). "-", by far the most frequent of
// the three, is tried first.
enum class Marker : unsigned char { None, Comment, Open, Close };
constexpr Marker markerAt(char first, const char* at, std::size_t left) {
  if (first == '-') return left >= 5 && at[1] == '-' && at[2] == '>' ? Marker::Close : Marker::None;
  if (first == '/') return left >= 2 && at[1] == '*' ? Marker::Comment : Marker::None;
  if (first == '<')
    return left >= 5 && at[1] == '!' && at[2] == '-' && at[3] == '-' ? Marker::Open : Marker::None;
  return Marker::None;
}
constexpr Marker markerAt(const char* at, std::size_t left) { return markerAt(at[0], at, left); }

// True when the stop `c` at `at`, with `left` characters (at least one) from there to the
// end, ends a run: every stop does but "/", "<" and "-", which end one only where they
// start a comment or marker the scanner skips; otherwise they are collected like any other
// character.
constexpr bool endsRun(char c, const char* at, std::size_t left) {
  // One test per stop, each of which leaves markerAt a single case.
  if (c == '-') return markerAt('-', at, left) != Marker::None;
  if (c == '/') return markerAt('/', at, left) != Marker::None;
  if (c == '<') return markerAt('<', at, left) != Marker::None;
  return true;
}

}  // namespace cssfilter::scan
