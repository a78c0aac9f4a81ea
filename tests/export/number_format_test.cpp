// Value texts of exported declarations: points, pixels, percentages and colours.
#include "export/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace cssfilter {
namespace {

// What one of the writers writes, as a string.
template <typename... Parameters, typename... Arguments>
std::string textOf(char* (*write)(char*, Parameters...), Arguments... arguments) {
  char text[kNumberTextCapacity];
  return std::string(text, write(text, static_cast<Parameters>(arguments)...));
}

std::string pointsText(std::int32_t twips) { return textOf(writePoints, twips); }
std::string pixelsText(std::int32_t twips, int dpi) { return textOf(writePixels, twips, dpi); }
std::string percentText(std::int32_t percent) { return textOf(writePercent, percent); }
std::string hexColourText(std::uint32_t colour) { return textOf(writeHexColour, colour); }
std::string generalNumberText(double value) { return textOf(writeGeneralNumber, value); }

TEST(NumberFormat, Points) {
  struct Case {
    std::int32_t twips;
    const char* text;
  };
  const Case cases[] = {
      {240, "12pt"},
      {250, "12.5pt"},
      {1, "0.05pt"},
      {0, "0pt"},
      {-360, "-18pt"},
      {3, "0.15pt"},
      {7, "0.35pt"},
      {-1, "-0.05pt"},
      {32767, "1638.35pt"},
      {-32768, "-1638.4pt"},
      {20 * 123456, "123456pt"},
      {20 * 1234567, "1.23457e+06pt"},
      {20000000, "1e+06pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twips);
    EXPECT_EQ(pointsText(c.twips), c.text);
  }
}

// Points of small magnitudes are written from whole twentieths; they must read exactly as
// the general notation of the quotient writes them, on both sides of where that shortcut
// ends.
TEST(NumberFormat, PointsAgreeWithTheGeneralNotationOfTheQuotient) {
  for (std::int32_t twips = -200100; twips <= 200100; ++twips)
    ASSERT_EQ(pointsText(twips), generalNumberText(twips / 20.0) + "pt") << "twips " << twips;
  for (const std::int32_t twips : {INT32_MIN, INT32_MIN + 1, INT32_MAX, 19999999, 20000000, -20000000})
    EXPECT_EQ(pointsText(twips), generalNumberText(twips / 20.0) + "pt") << "twips " << twips;
}

TEST(NumberFormat, GeneralNotationMatchesPercentG) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0001, "0.0001"},   {0.00001, "1e-05"},    {0.000123456789, "0.000123457"},
      {999999.4, "999999"}, {999999.5, "1e+06"},   {1e6, "1e+06"},
      {1e100, "1e+100"},    {-2.5e-7, "-2.5e-07"}, {0.5, "0.5"},
      {100, "100"},         {1.0 / 3, "0.333333"}, {-0.0, "-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(generalNumberText(c.value), c.text);
  }
}

// The C library's own "%g" is the reference (the test runs in the "C" locale): every
// points value a record can hold, and random values across the whole range of magnitudes.
TEST(NumberFormat, AgreesWithTheCLibraryEverywhere) {
  char expected[64];
  for (std::int32_t twips = -32768; twips <= 65535; ++twips) {
    std::snprintf(expected, sizeof expected, "%g", twips / 20.0);
    ASSERT_EQ(generalNumberText(twips / 20.0), expected) << "twips " << twips;
  }
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    std::snprintf(expected, sizeof expected, "%g", value);
    ASSERT_EQ(generalNumberText(value), expected) << "value " << value;
  }
}

TEST(NumberFormat, PixelsRoundHalfAwayFromZero) {
  struct Case {
    std::int32_t twips;
    int dpi;
    const char* text;
  };
  const Case cases[] = {
      {15, 96, "1px"},
      {22, 96, "1px"},
      {23, 96, "2px"},
      {6, 120, "1px"},  // 0.5 rounds up
      {0, 96, "0px"},
      {7, 96, "0px"},
      {-15, 96, "-1px"},
      {-15, 48, "-1px"},  // -0.5 rounds down
      {-7, 96, "0px"},
      {1440, 300, "300px"},
      {65535, std::numeric_limits<int>::max(), "97732875560px"},  // no 32-bit overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.twips << " twips at " << c.dpi);
    EXPECT_EQ(pixelsText(c.twips, c.dpi), c.text);
  }
}

TEST(NumberFormat, PercentAndColour) {
  EXPECT_EQ(percentText(150), "150%");
  EXPECT_EQ(percentText(0), "0%");
  EXPECT_EQ(percentText(32767), "32767%");

  EXPECT_EQ(hexColourText(0x000080FF), "#FF8000");  // red in the low byte
  EXPECT_EQ(hexColourText(0x00000000), "#000000");
  EXPECT_EQ(hexColourText(0x00ABCDEF), "#EFCDAB");
  EXPECT_EQ(hexColourText(0x40102030), "#302010");  // the top byte is ignored
  EXPECT_EQ(hexColourText(0xFFFFFFFF), "#FFFFFF");
}

}  // namespace
}  // namespace cssfilter
