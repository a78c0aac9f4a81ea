// The fixed ASCII character classes and the letter folding: no byte above 0x7F is white
// space, a control character, a letter or a digit, whatever the locale.
#include "vocabulary/char_class.h"

#include <gtest/gtest.h>

namespace cssfilter {
namespace {

struct ClassCase {
  unsigned char byte;
  bool whiteSpace, control, digit, letter, hexDigit, quote;
  unsigned char folded;
};

// The bytes at the edges of each class, and bytes above 0x7F that some code pages or
// locales count as spaces or letters.
constexpr ClassCase kClasses[] = {
    // byte, then white space, control, digit, letter, hex digit, quote, and the byte folded
    {0x00, false, true, false, false, false, false, 0x00},
    {0x08, false, true, false, false, false, false, 0x08},
    {0x09, true, true, false, false, false, false, 0x09},  // tab
    {0x0A, true, true, false, false, false, false, 0x0A},
    {0x0B, true, true, false, false, false, false, 0x0B},
    {0x0D, true, true, false, false, false, false, 0x0D},
    {0x0E, false, true, false, false, false, false, 0x0E},
    {0x1F, false, true, false, false, false, false, 0x1F},
    {' ', true, false, false, false, false, false, ' '},
    {'!', false, false, false, false, false, false, '!'},
    {'"', false, false, false, false, false, true, '"'},
    {'\'', false, false, false, false, false, true, '\''},
    {'/', false, false, false, false, false, false, '/'},
    {'0', false, false, true, false, true, false, '0'},
    {'9', false, false, true, false, true, false, '9'},
    {':', false, false, false, false, false, false, ':'},
    {'@', false, false, false, false, false, false, '@'},
    {'A', false, false, false, true, true, false, 'a'},
    {'F', false, false, false, true, true, false, 'f'},
    {'G', false, false, false, true, false, false, 'g'},
    {'Z', false, false, false, true, false, false, 'z'},
    {'[', false, false, false, false, false, false, '['},
    {'`', false, false, false, false, false, false, '`'},
    {'a', false, false, false, true, true, false, 'a'},
    {'f', false, false, false, true, true, false, 'f'},
    {'g', false, false, false, true, false, false, 'g'},
    {'z', false, false, false, true, false, false, 'z'},
    {'{', false, false, false, false, false, false, '{'},
    {0x7E, false, false, false, false, false, false, 0x7E},
    {0x7F, false, true, false, false, false, false, 0x7F},
    {0x80, false, false, false, false, false, false, 0x80},
    {0x85, false, false, false, false, false, false, 0x85},  // next line in Latin-1
    {0xA0, false, false, false, false, false, false, 0xA0},  // no-break space
    {0xB2, false, false, false, false, false, false, 0xB2},  // superscript two
    {0xC1, false, false, false, false, false, false, 0xC1},  // A with acute: not folded
    {0xE1, false, false, false, false, false, false, 0xE1},
    {0xFF, false, false, false, false, false, false, 0xFF},
};

TEST(CharClass, FixedAsciiClasses) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const char ch = static_cast<char>(c.byte);
    EXPECT_EQ(isWhiteSpace(ch), c.whiteSpace);
    EXPECT_EQ(isControl(ch), c.control);
    EXPECT_EQ(isDigit(ch), c.digit);
    EXPECT_EQ(isLetter(ch), c.letter);
    EXPECT_EQ(isHexDigit(ch), c.hexDigit);
    EXPECT_EQ(isQuote(ch), c.quote);
    EXPECT_EQ(foldAscii(ch), static_cast<char>(c.folded));
  }
}

TEST(CharClass, HexDigitValues) {
  const std::pair<char, unsigned> cases[] = {{'0', 0},  {'7', 7},  {'9', 9},  {'a', 10},
                                             {'A', 10}, {'c', 12}, {'f', 15}, {'F', 15}};
  for (const auto& [digit, value] : cases) EXPECT_EQ(hexDigitValue(digit), value) << digit;
}

}  // namespace
}  // namespace cssfilter
