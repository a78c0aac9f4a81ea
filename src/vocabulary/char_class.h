// Fixed ASCII character classes of the CSS vocabulary. They never consult a locale: the bytes
// 0x80 to 0xFF are neither white space, nor control characters, nor letters, nor digits.
#pragma once

namespace cssfilter {

// Tab, line feed, vertical tab, form feed, carriage return and the space.
constexpr bool isWhiteSpace(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

// 0x00 to 0x1F and 0x7F; tab, line feed and carriage return are control characters.
constexpr bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x1F || byte == 0x7F;
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The value 0 to 15 of a hex digit; only meaningful when isHexDigit(c).
constexpr unsigned hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// The double and the single quote.
constexpr bool isQuote(char c) { return c == '"' || c == '\''; }

// A to Z become a to z; every other byte is returned unchanged.
constexpr char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace cssfilter
