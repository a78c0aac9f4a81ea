// Lengths and font sizes: a length text parsed into number and unit, and its conversion into
// twips. Numbers are read with std::from_chars, so the locale never changes a result.
#include "model/length.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "vocabulary/text.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {
namespace {

// Position of `text` in the font-size keyword list, or -1.
int fontSizeKeywordIndex(std::string_view text) {
  for (std::size_t i = 0; i < kFontSizeKeywords.size(); ++i)
    if (equalsFolded(text, kFontSizeKeywords[i])) return static_cast<int>(i);
  return -1;
}

struct UnitSuffix {
  std::string_view suffix;
  LengthUnit unit;
};
constexpr std::array<UnitSuffix, 8> kUnitSuffixes = {{
    {"pt", LengthUnit::Pt},
    {"px", LengthUnit::Px},
    {"em", LengthUnit::Em},
    {"cm", LengthUnit::Cm},
    {"mm", LengthUnit::Mm},
    {"pc", LengthUnit::Pc},
    {"in", LengthUnit::In},
    {"%", LengthUnit::Percent},
}};

LengthUnit unitOf(std::string_view suffix) {
  for (const auto& entry : kUnitSuffixes)
    if (equalsFolded(suffix, entry.suffix)) return entry.unit;
  return LengthUnit::Unknown;
}

// The value of the longest prefix of `text` (an optional minus sign, then digits and full
// stops) that is a decimal number; 0 when there is none, so "." gives 0 and "1.2.3" 1.2.
double leadingDecimal(std::string_view text) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error == std::errc()) return value;
  if (error != std::errc::result_out_of_range) return 0;
  // Too large or too small for a double. A non-zero digit before the full stop means too
  // large: keep the sign and the magnitude's direction, so the twips saturate.
  const bool negative = !text.empty() && text.front() == '-';
  for (char c : text) {
    if (c == '.') break;
    if (c >= '1' && c <= '9') {
      const double infinity = std::numeric_limits<double>::infinity();
      return negative ? -infinity : infinity;
    }
  }
  return negative ? -0.0 : 0.0;
}

}  // namespace

std::int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);  // in range: the conversion truncates toward zero
}

LengthValue parseLength(std::string_view text) {
  LengthValue result;
  std::size_t start = 0;
  while (start < text.size() && !isNumericChar(text[start])) ++start;
  if (start == text.size()) {
    if (fontSizeKeywordIndex(text) >= 0) {
      result.unit = LengthUnit::Keyword;
      result.keyword = std::string(text);
    }
    return result;
  }
  std::size_t end = start;
  while (end < text.size() && isNumericChar(text[end])) ++end;
  if (end == text.size()) return result;  // a number without a unit is not a length

  // The minus sign just before the run belongs to the number.
  const std::size_t numberStart = (start > 0 && text[start - 1] == '-') ? start - 1 : start;
  result.number = leadingDecimal(text.substr(numberStart, end - numberStart));
  result.unit = unitOf(text.substr(end));
  return result;
}

std::int32_t lengthToTwips(double number, LengthUnit unit) {
  // Multiplication before division: in the other order the rounding of the quotient can
  // move a truncated result by one twip.
  double twips = 0;
  switch (unit) {
    case LengthUnit::Pt:
      twips = number * 20;
      break;
    case LengthUnit::Px:
      twips = number * 1440 / 96;
      break;
    case LengthUnit::Cm:
      twips = number * 144000 / 254;
      break;
    case LengthUnit::Mm:
      twips = number * 14400 / 254;
      break;
    case LengthUnit::Pc:
      twips = number * 240;
      break;
    case LengthUnit::In:
      twips = number * 365760 / 254;
      break;
    case LengthUnit::Keyword:
      twips = std::pow(1.2, number) * -220;
      break;
    case LengthUnit::Unknown:
    case LengthUnit::Em:
    case LengthUnit::Percent:
      return 0;
  }
  return truncateToInt32(twips);
}

}  // namespace cssfilter
