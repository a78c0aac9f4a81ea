// Detection of the text's encoding, conversion from UTF-8 to UTF-16, and the characters
// that the ANSI code page cannot hold.
#include "text_encoding.h"

#include <cstdint>
#include <optional>

#include "unicode.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cssfilter::tool {
namespace {

using Bytes = std::vector<unsigned char>;

// The characters of bytes 0x80-0x9F of Windows-1252; its five undefined bytes there stand
// for the C1 controls of the same value, as the system converts them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool windows1252Holds(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  for (char16_t held : kWindows1252High)
    if (held == c) return true;
  return false;
}

bool codePageHolds(char32_t c) {
#ifdef _WIN32
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) return true;
  if (codePage != 1252) {
    // No code page but UTF-8 holds a character outside the Basic Multilingual Plane.
    if (c >= 0x10000) return false;
    const wchar_t unit = static_cast<wchar_t>(c);
    char converted[8];
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &unit, 1, converted,
                                          sizeof converted, nullptr, &usedDefault);
    return bytes > 0 && !usedDefault;
  }
#endif
  return windows1252Holds(c);
}

// Follows the text a character at a time and keeps the characters that the code page
// cannot hold, except in comments, which the filter drops anyway.
class LostCharacters {
 public:
  void take(char32_t c) {
    char32_t seen = c;
    if (inComment_) {
      if (previous_ == '*' && c == '/') {
        inComment_ = false;
        seen = 0;  // "*/*" does not start another comment
      }
    } else if (quote_ != 0) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == quote_ || c == '\n')
        quote_ = 0;
      check(c);
    } else if (previous_ == '/' && c == '*') {
      inComment_ = true;
      seen = 0;  // "/*/" does not end it
    } else {
      if (c == '"' || c == '\'') quote_ = c;
      check(c);
    }
    if (c == '\n') ++line_;
    previous_ = seen;
  }

  void into(PreparedText& text) const {
    text.lostCount = count_;
    text.firstLost = first_;
  }

 private:
  void check(char32_t c) {
    if (codePageHolds(c)) return;
    ++count_;
    if (first_.size() < kShownLost) first_.push_back({c, line_});
  }

  bool inComment_ = false, escaped_ = false;
  char32_t quote_ = 0, previous_ = 0;
  std::size_t line_ = 1, count_ = 0;
  std::vector<LostCharacter> first_;
};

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

// UTF-16 text with its byte-order mark, passed on as it is; its characters are looked at
// for the code page, up to the first zero unit, where the filter stops.
void prepareUtf16(Bytes file, PreparedText& prepared) {
  const bool little = file[0] == 0xFF;
  const auto unitAt = [&](std::size_t i) {
    return static_cast<char16_t>(little ? file[i] | (file[i + 1] << 8) : (file[i] << 8) | file[i + 1]);
  };
  LostCharacters lost;
  for (std::size_t i = 2; i + 1 < file.size();) {
    const char16_t unit = unitAt(i);
    if (unit == 0) {
      prepared.warnings.push_back("the text holds a zero unit at offset " + std::to_string(i) +
                                  "; the filter reads only the text before it");
      break;
    }
    const std::optional<char16_t> next =
        i + 3 < file.size() ? std::optional<char16_t>(unitAt(i + 2)) : std::nullopt;
    const unicode::Decoded decoded = unicode::decodeUtf16(unit, next);
    lost.take(decoded.length == 0 ? unicode::kReplacement : decoded.codePoint);
    i += 2 * (decoded.length == 0 ? 1 : decoded.length);
  }
  lost.into(prepared);
  prepared.bytes = std::move(file);
  if (prepared.bytes.size() % 2 != 0) prepared.bytes.push_back(0);
}

// UTF-8 from `start` (after its byte-order mark, if any) decoded once, straight into
// UTF-16 little-endian with a mark. Nullopt-like: false with `invalidAt` at the first byte
// that is not UTF-8.
bool utf8ToUtf16(const Bytes& file, std::size_t start, PreparedText& prepared, std::size_t& invalidAt) {
  Bytes out;
  out.reserve(2 * (file.size() - start) + 2 + kTerminatorBytes);
  unicode::appendUtf16(out, 0xFEFF);
  LostCharacters lost;
  for (std::size_t i = start; i < file.size();) {
    const unicode::Decoded decoded = unicode::decodeUtf8(file.data() + i, file.size() - i);
    if (decoded.length == 0) {
      invalidAt = i;
      return false;
    }
    unicode::appendUtf16(out, decoded.codePoint);
    lost.take(decoded.codePoint);
    i += decoded.length;
  }
  lost.into(prepared);
  prepared.bytes = std::move(out);
  return true;
}

}  // namespace

PreparedText prepareCssText(Bytes file, Encoding encoding) {
  PreparedText prepared;
  if (encoding == Encoding::Auto && hasUtf16Mark(file)) {
    prepareUtf16(std::move(file), prepared);
  } else if (encoding != Encoding::Ansi) {
    const bool utf8Mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
    const std::size_t start = utf8Mark ? 3 : 0;
    checkBytes(file, start, prepared.warnings);
    // ASCII text is the same in every form the filter reads: passed on without decoding.
    std::size_t firstHigh = start;
    while (firstHigh < file.size() && file[firstHigh] < 0x80) ++firstHigh;
    const bool decode = firstHigh < file.size() || utf8Mark;
    std::size_t invalidAt = 0;
    if (!decode || !utf8ToUtf16(file, start, prepared, invalidAt)) {
      if (decode && encoding == Encoding::Utf8) {
        prepared.error = "not valid UTF-8 (the byte at offset " + std::to_string(invalidAt) + ")";
        return prepared;
      }
      prepared.bytes = std::move(file);  // ASCII, or 8-bit text that is not UTF-8: ANSI
    }
  } else {
    checkBytes(file, 0, prepared.warnings);
    prepared.bytes = std::move(file);
  }
  // The filter reads up to a zero byte, or a zero 16-bit unit after a byte-order mark;
  // four zero bytes end the text either way, whatever its length.
  prepared.bytes.insert(prepared.bytes.end(), kTerminatorBytes, 0);
  return prepared;
}

std::string ansiCodePageName() {
#ifdef _WIN32
  const UINT codePage = GetACP();
  if (codePage != 1252) return "code page " + std::to_string(codePage);
#endif
  return "Windows-1252";
}

}  // namespace cssfilter::tool
