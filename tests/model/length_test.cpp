// Lengths: parsing number and unit, twips, and numbers too large for the host's integers.
#include "model/length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace cssfilter {
namespace {

struct LengthCase {
  const char* text;
  double number;
  LengthUnit unit;
};

TEST(ParseLength, NumbersAndUnits) {
  const LengthCase cases[] = {
      {"12pt", 12, LengthUnit::Pt},
      {"12PT", 12, LengthUnit::Pt},  // the unit is compared in lower case
      {"1.5em", 1.5, LengthUnit::Em},
      {"50%", 50, LengthUnit::Percent},
      {"-2mm", -2, LengthUnit::Mm},
      {"10px", 10, LengthUnit::Px},
      {"1cm", 1, LengthUnit::Cm},
      {"1pc", 1, LengthUnit::Pc},
      {"1In", 1, LengthUnit::In},
      {".5em", 0.5, LengthUnit::Em},
      {"1.2.3pt", 1.2, LengthUnit::Pt},  // the longest prefix that is a number
      {".pt", 0, LengthUnit::Pt},        // a lone full stop is the number 0
      {"-.5in", -0.5, LengthUnit::In},
      {"ab12pt", 12, LengthUnit::Pt},  // characters before the number are skipped
      {"a-3pt", -3, LengthUnit::Pt},   // the minus sign just before the number counts
      {"- 3pt", 3, LengthUnit::Pt},    // ... and only that one
      {"12", 0, LengthUnit::Unknown},  // a number without a unit is not a length
      {"0", 0, LengthUnit::Unknown},
      {"12 pt", 12, LengthUnit::Unknown},  // a blank before the unit
      {"12pt!", 12, LengthUnit::Unknown},  // anything after the unit
      {"12pt;", 12, LengthUnit::Unknown},
      {"12ex", 12, LengthUnit::Unknown},
      {"auto", 0, LengthUnit::Unknown},
      {"thin", 0, LengthUnit::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LengthValue v = parseLength(c.text);
    EXPECT_EQ(v.unit, c.unit);
    EXPECT_DOUBLE_EQ(v.number, c.number);
    EXPECT_EQ(v.keyword, "");
  }
}

TEST(ParseLength, FontSizeKeywordsKeepTheirSpelling) {
  for (const char* text : {"x-large", "XX-Small", "medium"}) {
    SCOPED_TRACE(text);
    const LengthValue v = parseLength(text);
    EXPECT_EQ(v.unit, LengthUnit::Keyword);
    EXPECT_EQ(v.number, 0);
    EXPECT_EQ(v.keyword, text);
  }
  EXPECT_EQ(parseLength("larger").unit, LengthUnit::Unknown);
  EXPECT_EQ(parseLength("large ").unit, LengthUnit::Unknown);
}

struct TwipsCase {
  double number;
  LengthUnit unit;
  std::int32_t twips;
};

TEST(LengthToTwips, ConvertsAndTruncatesTowardZero) {
  const TwipsCase cases[] = {
      {12, LengthUnit::Pt, 240},
      {0.75, LengthUnit::Pt, 15},
      {10, LengthUnit::Px, 150},
      {1, LengthUnit::In, 1440},
      {1, LengthUnit::Cm, 566},    // 566.93 truncated
      {-2, LengthUnit::Mm, -113},  // -113.38 truncated toward zero, not down
      {1, LengthUnit::Pc, 240},
      {1.5, LengthUnit::Em, 0},
      {50, LengthUnit::Percent, 0},
      {12, LengthUnit::Unknown, 0},
      {0, LengthUnit::Keyword, -220},   // medium
      {2, LengthUnit::Keyword, -316},   // 1.2^2 x -220 = -316.8
      {-3, LengthUnit::Keyword, -127},  // 1.2^-3 x -220 = -127.3
      // Multiplying first: 266.7 x 14400 / 254 is 15120, while 266.7 x (14400 / 254)
      // falls just short and would truncate to 15119.
      {266.7, LengthUnit::Mm, 15120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.number << " unit " << static_cast<int>(c.unit));
    EXPECT_EQ(lengthToTwips(c.number, c.unit), c.twips);
  }
}

TEST(LengthToTwips, SaturatesNumbersBeyondThirtyTwoBits) {
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(lengthToTwips(1e30, LengthUnit::Pt), max);
  EXPECT_EQ(lengthToTwips(-1e30, LengthUnit::In), min);
  EXPECT_EQ(lengthToTwips(107374182.25, LengthUnit::Pt), 2147483645);  // just inside
  EXPECT_EQ(lengthToTwips(107374182.5, LengthUnit::Pt), max);          // 2147483650
  EXPECT_EQ(lengthToTwips(-107374182.5, LengthUnit::Pt), min);
  EXPECT_EQ(lengthToTwips(std::numeric_limits<double>::infinity(), LengthUnit::Px), max);
  EXPECT_EQ(lengthToTwips(std::nan(""), LengthUnit::Pt), 0);
  EXPECT_EQ(lengthToTwips(200, LengthUnit::Keyword), min);  // 1.2^200 x -220
}

TEST(ParseLength, DigitRunsTooLongForADouble) {
  const std::string huge = std::string(400, '9') + "pt";
  EXPECT_EQ(lengthToTwips(parseLength(huge).number, LengthUnit::Pt),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(lengthToTwips(parseLength("-" + huge).number, LengthUnit::Pt),
            std::numeric_limits<std::int32_t>::min());
  const std::string tiny = "0." + std::string(400, '0') + "1pt";
  const LengthValue v = parseLength(tiny);
  EXPECT_EQ(v.unit, LengthUnit::Pt);
  EXPECT_EQ(v.number, 0);
}

}  // namespace
}  // namespace cssfilter
