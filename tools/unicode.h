// UTF-8 and UTF-16 for the tool, in one place: decoding one character at a time with every
// malformed form refused, and encoding into either form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_view.h"

namespace cssfilter::tool::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;

// One decoded character: its code point and how many bytes (UTF-8) or units (UTF-16) it
// took; length 0 where the text is malformed.
struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// The character at the start of `bytes` (not empty). Length 0 for a byte that does not begin
// a well-formed UTF-8 sequence: a stray continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF or a sequence cut short.
Decoded decodeUtf8(const unsigned char* bytes, std::size_t size);

// The character of the UTF-16 unit `first`, with `second` the unit after it when there is
// one. Length 0 for an unpaired surrogate.
Decoded decodeUtf16(char16_t first, std::optional<char16_t> second);

void appendUtf8(std::string& text, char32_t codePoint);
// Appends the one or two units of `codePoint` as little-endian bytes.
void appendUtf16(std::vector<unsigned char>& littleEndian, char32_t codePoint);

// `units` UTF-16 little-endian units of `bytes` (fewer when the bytes end first) as UTF-8,
// an unpaired surrogate as U+FFFD.
std::string utf8FromUtf16(ByteView bytes, std::size_t units);
std::string utf8FromUtf16(std::u16string_view units);
// The same, but nullopt for a zero unit or an unpaired surrogate, which the UTF-8 text could
// not give back.
std::optional<std::string> exactUtf8FromUtf16(ByteView bytes, std::size_t units);
// Well-formed UTF-8 as UTF-16 little-endian bytes; nullopt when it is not well-formed.
std::optional<std::vector<unsigned char>> utf16FromUtf8(std::string_view text);

}  // namespace cssfilter::tool::unicode
