// The CSS text writer: prints the rules of a style sheet through a bounded text buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/stylesheet.h"

namespace cssfilter {

// Where the writer's text goes: a fixed buffer in front of the output.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Appends `piece` to the buffered text. A piece that does not fit into the space left is
  // preceded by a flush; one longer than the whole buffer goes out in several flushes.
  virtual void append(std::string_view piece) = 0;
  // Bytes waiting in the buffer.
  virtual std::uint32_t bufferedBytes() const = 0;
  // Delivers the buffered text to the output and empties the buffer.
  virtual void flush() = 0;
};

// A rule that leaves this many buffered bytes or more is followed by a flush, so that the
// output receives few, large writes and never a part of a rule before its end.
inline constexpr std::uint32_t kFlushThreshold = 6000;

// Writes every rule of `stylesheet` in order: the text of its first selector, " {", one
// "\r\n\tname: value;" line per declaration, then "\r\n}\r\n". A font-family value is
// enclosed in apostrophes, with the characters that could end that string (apostrophe,
// backslash, line breaks and every other control character) and "<" written as CSS
// escapes. Flushes after each rule that leaves kFlushThreshold bytes or more buffered; the
// caller makes the final flush. A failing flush propagates its FilterFailure.
void writeRules(const Stylesheet& stylesheet, TextSink& sink);

}  // namespace cssfilter
