// Lengths and font sizes: a length text parsed into number and unit, its conversion into
// twips, and the step of a font-size keyword. Numbers are read without the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cssfilter {

enum class LengthUnit : std::int32_t {
  Unknown = 0,
  Pt = 1,
  Px = 2,
  Em = 3,
  Cm = 4,
  Mm = 5,
  Pc = 6,
  In = 7,
  Percent = 8,
  Keyword = 9
};

struct LengthValue {
  double number = 0;
  LengthUnit unit = LengthUnit::Unknown;
  std::string keyword;  // for LengthUnit::Keyword, the text as written; otherwise empty
};

// True for Pt, Px, Cm, Mm, Pc and In: the units that convert into twips.
constexpr bool isAbsoluteUnit(LengthUnit unit) {
  return unit == LengthUnit::Pt || unit == LengthUnit::Px || unit == LengthUnit::Cm ||
         unit == LengthUnit::Mm || unit == LengthUnit::Pc || unit == LengthUnit::In;
}

// `value` truncated toward zero and saturated to the int32 range; NaN gives 0. Every
// conversion of a parsed number into a host integer goes through this, so a length such as
// 1e30pt stays defined.
std::int32_t truncateToInt32(double value);

// Parses "12pt", "-2mm", "50%", "x-large" ... A number without a unit, or with a unit that
// is not exactly one of the known suffixes (case-insensitive), gives LengthUnit::Unknown.
LengthValue parseLength(std::string_view text);
// Twips of `number` in `unit`, truncated toward zero and saturated to 32 bits; pixels at a
// fixed 96 per inch; for LengthUnit::Keyword, `number` is a step and the result
// 1.2^step x -220. Em, Percent and Unknown give 0.
std::int32_t lengthToTwips(double number, LengthUnit unit);
}  // namespace cssfilter
