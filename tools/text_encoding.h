// The CSS text handed to the filter. The filter reads 8-bit text in the ANSI code page, or
// UTF-16 that starts with a byte-order mark; real style sheets are mostly UTF-8, which the
// tool converts to UTF-16 so that their characters survive as far as the code page lets them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cssfilter::tool {

enum class Encoding { Auto, Ansi, Utf8 };

// The zero bytes that end the text for the filter, whatever its form: read the file with
// room for them and the text is passed on in the same buffer.
inline constexpr std::size_t kTerminatorBytes = 4;

// A character of the text that the ANSI code page cannot hold (the filter replaces it with
// '?'), and the line it is on, from 1.
struct LostCharacter {
  char32_t codePoint;
  std::size_t line;
};

struct PreparedText {
  std::vector<unsigned char> bytes;   // terminated: ends in zero bytes the filter stops at
  std::vector<std::string> warnings;  // a zero byte before the end, content that is not text
  std::string error;                  // --encoding utf-8 with text that is not UTF-8
  // Characters outside comments that the ANSI code page cannot hold: how many, and the first
  // kShownLost of them.
  std::size_t lostCount = 0;
  std::vector<LostCharacter> firstLost;
};
inline constexpr std::size_t kShownLost = 5;

// Auto: a UTF-16 byte-order mark is passed on as it is; a UTF-8 byte-order mark, or valid
// UTF-8 with a byte above 0x7F, becomes UTF-16 little-endian with a byte-order mark; anything
// else goes as ANSI text. Utf8 converts (and fails on invalid UTF-8); Ansi passes the bytes on.
// UTF-8 is decoded once, straight into UTF-16; text passed on as it is keeps `file`'s buffer.
PreparedText prepareCssText(std::vector<unsigned char> file, Encoding encoding);

// The name of the ANSI code page the lost characters are measured against: "Windows-1252".
std::string ansiCodePageName();

}  // namespace cssfilter::tool
