// The fixed ASCII character classes and the letter folding: no byte above 0x7F is white
// space, a control character, a letter or a digit, whatever the locale.
#include "vocabulary/char_class.h"

#include <gtest/gtest.h>

namespace cssfilter {
namespace {

TEST(CharClass, FixedAsciiClasses) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char c = static_cast<char>(b);
    EXPECT_EQ(isWhiteSpace(c), (b >= 0x09 && b <= 0x0D) || b == 0x20);
    EXPECT_EQ(isControl(c), b <= 0x1F || b == 0x7F);
    EXPECT_EQ(isLetter(c), (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
    EXPECT_EQ(isDigit(c), b >= '0' && b <= '9');
    EXPECT_EQ(foldAscii(c), (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : c);
  }
}

}  // namespace
}  // namespace cssfilter
