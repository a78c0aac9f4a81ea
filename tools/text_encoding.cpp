// Detection of the text's encoding and conversion from UTF-8 to UTF-16.
#include "text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace cssfilter::tool {
namespace {

using Bytes = std::vector<unsigned char>;

// The code points of UTF-8 text, or the offset of its first invalid byte.
struct Decoded {
  std::u32string text;
  // Counts from the start of the file, byte-order mark included, and points at the lead byte of
  // the bad sequence even when a later byte is the wrong one.
  std::optional<std::size_t> invalidAt;
  bool nonAscii = false;
};

// On failure, `text` keeps the code points decoded before the bad sequence, so callers must check
// `invalidAt` before using it.
Decoded decodeUtf8(const Bytes& bytes, std::size_t start) {
  Decoded decoded;
  std::size_t i = start;
  while (i < bytes.size()) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      decoded.text += lead;
      ++i;
      continue;
    }
    decoded.nonAscii = true;
    std::size_t length = 0;
    char32_t c = 0, minimum = 0;
    // The lead byte fixes the length, its payload bits and the smallest code point that length may
    // carry. E2 82 AC starts with c = 2 and ends as 0x20AC. C0, C1, F5 and above, and stray
    // continuation bytes match no branch and leave `length` at 0.
    if (lead >= 0xC2 && lead <= 0xDF)
      length = 2, c = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
      length = 3, c = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
      length = 4, c = lead & 0x07, minimum = 0x10000;
    // Must come before the continuation loop, which reads up to `bytes[i + length - 1]`. The
    // subtraction can't wrap because i < size here.
    if (length == 0 || bytes.size() - i < length) {
      decoded.invalidAt = i;
      return decoded;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        decoded.invalidAt = i;
        return decoded;
      }
      c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    // Rejects what the bit patterns alone let through: overlong forms (E0 80 80 gives 0, below
    // 0x800), surrogates, and values past 0x10FFFF such as F4 90 80 80.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      decoded.invalidAt = i;
      return decoded;
    }
    decoded.text += c;
    i += length;
  }
  return decoded;
}

void putUnit(Bytes& out, std::uint32_t unit) {
  out.push_back(static_cast<unsigned char>(unit & 0xFF));
  out.push_back(static_cast<unsigned char>(unit >> 8));
}

Bytes utf16WithMark(const std::u32string& text) {
  Bytes out;
  // The 6 extra bytes cover the mark and the four zeros `prepareCssText` appends; surrogate pairs
  // can still make the buffer grow.
  out.reserve(2 * text.size() + 6);
  putUnit(out, 0xFEFF);
  for (char32_t c : text) {
    // U+1F600 leaves 0xF600 after the subtraction: the high ten bits 0x3D give D83D, the low ten
    // 0x200 give DE00.
    if (c >= 0x10000) {
      putUnit(out, 0xD800 + ((c - 0x10000) >> 10));
      putUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      putUnit(out, c);
    }
  }
  return out;
}

// Warnings about 8-bit text: a zero byte ends it early, control bytes say it is not text.
void checkBytes(const Bytes& bytes, std::size_t start, std::vector<std::string>& warnings) {
  std::size_t control = 0;
  std::optional<std::size_t> zeroAt;
  for (std::size_t i = start; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i];
    if (c == 0 && !zeroAt) zeroAt = i;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++control;
  }
  if (zeroAt)
    warnings.push_back("the text holds a zero byte at offset " + std::to_string(*zeroAt) +
                       "; the filter reads only the text before it");
  // Warns above one control byte in twenty: 5 in 100 pass, 6 do not. Zero bytes count too, and
  // empty text gives 0 > 0, so no warning.
  if (control * 20 > bytes.size() - start)
    warnings.push_back("this does not look like text (" + std::to_string(control) + " control bytes)");
}

bool hasUtf16Mark(const Bytes& bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

}  // namespace

PreparedText prepareCssText(const Bytes& file, Encoding encoding) {
  PreparedText prepared;
  const bool utf8Mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
  if (encoding == Encoding::Auto && hasUtf16Mark(file)) {
    const bool little = file[0] == 0xFF;
    prepared.description = little ? "UTF-16 (little-endian)" : "UTF-16 (big-endian)";
    for (std::size_t i = 2; i + 1 < file.size(); i += 2)
      if (file[i] == 0 && file[i + 1] == 0) {
        prepared.warnings.push_back("the text holds a zero unit at offset " + std::to_string(i) +
                                    "; the filter reads only the text before it");
        break;
      }
    prepared.bytes = file;
    // Completes a trailing odd byte to a whole unit, so the zeros appended below stay aligned to
    // 16 bits.
    if (prepared.bytes.size() % 2 != 0) prepared.bytes.push_back(0);
  } else if (encoding != Encoding::Ansi) {
    const std::size_t start = utf8Mark ? 3 : 0;
    const Decoded decoded = decodeUtf8(file, start);
    if (decoded.invalidAt && encoding == Encoding::Utf8) {
      prepared.error = "not valid UTF-8 (the byte at offset " + std::to_string(*decoded.invalidAt) + ")";
      return prepared;
    }
    checkBytes(file, start, prepared.warnings);
    // Plain ASCII without a mark stays 8-bit even when UTF-8 was requested; under Auto, invalid
    // UTF-8 also falls back to the unchanged file bytes.
    if (!decoded.invalidAt && (decoded.nonAscii || utf8Mark)) {
      prepared.description = "UTF-8, passed on as UTF-16";
      prepared.bytes = utf16WithMark(decoded.text);
    } else {
      prepared.description = "ANSI";
      prepared.bytes = file;
    }
  } else {
    prepared.description = "ANSI";
    checkBytes(file, 0, prepared.warnings);
    prepared.bytes = file;
  }
  // The filter reads up to a zero byte, or a zero 16-bit unit after a byte-order mark;
  // four zero bytes end the text either way, whatever its length.
  prepared.bytes.insert(prepared.bytes.end(), {0, 0, 0, 0});
  return prepared;
}

}  // namespace cssfilter::tool
