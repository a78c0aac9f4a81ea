// UTF-8 and UTF-16 decoding and encoding.
#include "unicode.h"

namespace cssfilter::tool::unicode {
namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// Walks `units` UTF-16 units, handing each character (an unpaired surrogate with length 0)
// to `take`, which returns false to stop.
template <typename Take>
void eachUtf16(ByteView bytes, std::size_t units, Take take) {
  for (std::size_t i = 0; i < units;) {
    const auto unit = bytes.readAt<std::uint16_t>(2 * i);
    if (!unit) return;
    std::optional<char16_t> next;
    if (i + 1 < units)
      if (const auto second = bytes.readAt<std::uint16_t>(2 * i + 2)) next = static_cast<char16_t>(*second);
    const Decoded decoded = decodeUtf16(static_cast<char16_t>(*unit), next);
    if (!take(decoded)) return;
    i += decoded.length == 0 ? 1 : decoded.length;
  }
}

}  // namespace

Decoded decodeUtf8(const unsigned char* bytes, std::size_t size) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0, minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, c = lead & 0x1F, minimum = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, c = lead & 0x0F, minimum = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, c = lead & 0x07, minimum = 0x10000;
  if (length == 0 || size < length) return {lead, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) return {lead, 0};
    c = (c << 6) | (bytes[k] & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || isSurrogate(c)) return {lead, 0};
  return {c, length};
}

Decoded decodeUtf16(char16_t first, std::optional<char16_t> second) {
  if (!isSurrogate(first)) return {first, 1};
  if (first < 0xDC00 && second && *second >= 0xDC00 && *second < 0xE000)
    return {0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{*second} - 0xDC00), 2};
  return {first, 0};
}

void appendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendUtf16(std::vector<unsigned char>& out, char32_t c) {
  const auto put = [&out](char32_t unit) {
    out.push_back(static_cast<unsigned char>(unit & 0xFF));
    out.push_back(static_cast<unsigned char>(unit >> 8));
  };
  if (c >= 0x10000) {
    put(0xD800 + ((c - 0x10000) >> 10));
    put(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    put(c);
  }
}

std::string utf8FromUtf16(ByteView bytes, std::size_t units) {
  std::string text;
  eachUtf16(bytes, units, [&text](Decoded decoded) {
    appendUtf8(text, decoded.length == 0 ? kReplacement : decoded.codePoint);
    return true;
  });
  return text;
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::string text;
  for (std::size_t i = 0; i < units.size();) {
    const Decoded decoded =
        decodeUtf16(units[i], i + 1 < units.size() ? std::optional<char16_t>(units[i + 1]) : std::nullopt);
    appendUtf8(text, decoded.length == 0 ? kReplacement : decoded.codePoint);
    i += decoded.length == 0 ? 1 : decoded.length;
  }
  return text;
}

std::optional<std::string> exactUtf8FromUtf16(ByteView bytes, std::size_t units) {
  std::string text;
  bool exact = bytes.size() / 2 >= units;
  eachUtf16(bytes, units, [&](Decoded decoded) {
    exact = exact && decoded.length != 0 && decoded.codePoint != 0;
    if (exact) appendUtf8(text, decoded.codePoint);
    return exact;
  });
  if (!exact) return std::nullopt;
  return text;
}

std::optional<std::vector<unsigned char>> utf16FromUtf8(std::string_view text) {
  std::vector<unsigned char> out;
  out.reserve(2 * text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded decoded = decodeUtf8(bytes + i, text.size() - i);
    if (decoded.length == 0) return std::nullopt;
    appendUtf16(out, decoded.codePoint);
    i += decoded.length;
  }
  return out;
}

}  // namespace cssfilter::tool::unicode
