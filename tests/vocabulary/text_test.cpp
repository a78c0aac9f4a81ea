// The small text helpers: trailing white space, enclosing quotes, ASCII case folding.
#include "vocabulary/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace cssfilter {
namespace {

TEST(TextHelpers, TrimUnquoteFold) {
  const std::pair<const char*, const char*> trims[] = {
      {"a \t\r\n\v\f", "a"}, {" a", " a"}, {"   ", ""}, {"", ""}, {"a\xa0", "a\xa0"}};
  for (const auto& [text, expected] : trims) {
    SCOPED_TRACE(text);
    EXPECT_EQ(trimmedRight(text), expected);
  }

  const std::pair<const char*, const char*> unquotes[] = {
      {"'Arial\"", "Arial"}, {"\"Arial", "\"Arial"}, {"'", ""}, {"''", ""},
      {"Arial'", "Arial'"},  {"'a'b'", "a'b"},       {"", ""},
  };
  for (const auto& [text, expected] : unquotes) {
    SCOPED_TRACE(text);
    EXPECT_EQ(withoutEnclosingQuotes(text), expected);
  }

  std::string mixed = "AZaz@[`{\xc4\xe4 09";
  toLowerAscii(mixed);
  EXPECT_EQ(mixed, "azaz@[`{\xc4\xe4 09");
}

TEST(TextHelpers, FoldedComparisonAndFoldingIntoABuffer) {
  EXPECT_TRUE(equalsFolded("MeDiUm", "medium"));
  EXPECT_FALSE(equalsFolded("medium", "MEDIUM"));  // only the first text is folded
  EXPECT_FALSE(equalsFolded("medium", "mediu"));
  EXPECT_TRUE(equalsFolded("", ""));

  char buffer[4];
  EXPECT_EQ(foldedInto("AbC", buffer), "abc");
  EXPECT_EQ(foldedInto("ABCD", buffer), "abcd");  // exactly the buffer's length
  EXPECT_EQ(foldedInto("ABCDE", buffer), "");     // longer: refused
}

}  // namespace
}  // namespace cssfilter
