// Conversion between UTF-16 and the ANSI code page (Windows-1252 off Windows, and the code
// page the test runs under on Windows, which is 1252 for Wine's default locale).
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace cssfilter::platform {
namespace {

// Converts text in both directions between the ANSI code page and UTF-16 and checks the values,
// the returned counts and the handling of short buffers. A length of -1 means that the input ends
// at its first zero, which is then converted and counted too. This test therefore puts bytes 1 to
// 255 first and the zero last, which makes 256 units each way.
TEST(CodePage, EveryByteSurvivesARoundTrip) {
  char bytes[256];
  for (int i = 0; i < 255; ++i) bytes[i] = static_cast<char>(i + 1);
  bytes[255] = 0;
  char16_t units[256] = {};
  ASSERT_EQ(ansiToWide(bytes, -1, units, 256), 256);
  char back[256] = {};
  ASSERT_EQ(wideToAnsi(units, -1, back, 256), 256);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i], bytes[i]);
  }
}

struct MappingCase {
  unsigned char byte;
  char16_t unit;
};
const MappingCase kMappings[] = {
    {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC},  // the euro sign
    {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},  // undefined bytes map to the C1 controls
    {0x90, 0x0090}, {0x9D, 0x009D}, {0x8A, 0x0160}, {0x99, 0x2122},
    {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
};

TEST(CodePage, HighRangeMapsBothWays) {
  for (const MappingCase& c : kMappings) {
    // Cast to int so that a failure shows a number instead of a raw character.
    SCOPED_TRACE(static_cast<int>(c.byte));
    const char byte = static_cast<char>(c.byte);
    char16_t unit = 0;
    // With an explicit count of 1 no terminator is read or written, so the address of a single
    // character is enough.
    ASSERT_EQ(ansiToWide(&byte, 1, &unit, 1), 1);
    EXPECT_EQ(static_cast<int>(unit), static_cast<int>(c.unit));
    char back = 0;
    ASSERT_EQ(wideToAnsi(&c.unit, 1, &back, 1), 1);
    // Plain char may be signed: 0xE9 would then compare as -23 and not as 233.
    EXPECT_EQ(static_cast<unsigned char>(back), c.byte);
  }
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
  const struct {
    const char* name;
    std::u16string text;
    std::string expected;
  } kCases[] = {
      {"CJK ideograph", u"a\u4E2Db", "a?b"},
      {"snowman", u"\u2603", "?"},
      {"lone surrogate", std::u16string{0xD800, u'x'}, "?x"},
      {"surrogate pair, one mark per unit", u"\U0001F600", "??"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    char out[16] = {};
    const int units = static_cast<int>(c.text.size());
    ASSERT_EQ(wideToAnsi(c.text.data(), units, out, sizeof out), static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(out, c.expected.size()), c.expected);
  }
}

// A buffer that is too small gives 0, not a partial count. Three characters and a terminator need
// room for 4, so 3 fails and 4 succeeds.
TEST(CodePage, CapacityAndLengths) {
  char narrow[8] = {};
  EXPECT_EQ(wideToAnsi(u"abc", -1, nullptr, 0), 4) << "capacity 0 asks for the size, terminator included";
  EXPECT_EQ(wideToAnsi(u"abc", -1, narrow, 3), 0) << "no room for the terminator";
  ASSERT_EQ(wideToAnsi(u"abc", -1, narrow, 4), 4);
  EXPECT_STREQ(narrow, "abc");
  EXPECT_EQ(wideToAnsi(u"abc", 2, narrow, 8), 2) << "an explicit count stops before the terminator";
  EXPECT_EQ(wideToAnsi(u"abc", 0, narrow, 8), 0) << "empty input";

  char16_t wide[8] = {};
  EXPECT_EQ(ansiToWide("abc", -1, nullptr, 0), 4);
  EXPECT_EQ(ansiToWide("abc", -1, wide, 3), 0);
  ASSERT_EQ(ansiToWide("abc", -1, wide, 4), 4);
  // Reads up to the terminator, which the call above must have written.
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_EQ(ansiToWide("abc", 0, wide, 8), 0);
}

TEST(CodePage, WideLength) {
  EXPECT_EQ(wideLength(u""), 0);
  EXPECT_EQ(wideLength(u"Heading 1"), 9);
  // Counting stops at the first zero, so the length is 1 although another character follows.
  const char16_t embedded[] = {u'a', 0, u'b', 0};
  EXPECT_EQ(wideLength(embedded), 1);
}

// Only the sign of the result is checked, not its size. A text that is the beginning of another
// sorts before it.
TEST(CodePage, CompareIsExactAndCaseSensitive) {
  EXPECT_EQ(compareAnsi("Arial", "Arial"), 0);
  EXPECT_EQ(compareAnsi("", ""), 0);
  EXPECT_NE(compareAnsi("Arial", "arial"), 0);
  EXPECT_LT(compareAnsi("Arial", "Arial Black"), 0);
  EXPECT_GT(compareAnsi("Times", "Arial"), 0);
}

}  // namespace
}  // namespace cssfilter::platform
