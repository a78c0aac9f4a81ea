// The CSS text handed to the filter. The filter reads 8-bit text in the ANSI code page, or
// UTF-16 that starts with a byte-order mark; real style sheets are mostly UTF-8, which the
// tool converts to UTF-16 so that their characters survive.
#pragma once

#include <string>
#include <vector>

namespace cssfilter::tool {

enum class Encoding { Auto, Ansi, Utf8 };

struct PreparedText {
  std::vector<unsigned char> bytes;   // terminated: ends in zero bytes the filter stops at
  std::string description;            // "UTF-8, passed on as UTF-16", "ANSI", "UTF-16 (little-endian)"
  std::vector<std::string> warnings;  // a zero byte before the end, content that is not text
  std::string error;                  // --encoding utf-8 with text that is not UTF-8
};

// Auto: a UTF-16 byte-order mark is passed on as it is; a UTF-8 byte-order mark, or valid
// UTF-8 with a byte above 0x7F, becomes UTF-16 little-endian with a byte-order mark; anything
// else goes as ANSI text. Utf8 converts (and fails on invalid UTF-8); Ansi passes the bytes on.
PreparedText prepareCssText(const std::vector<unsigned char>& file, Encoding encoding);

}  // namespace cssfilter::tool
