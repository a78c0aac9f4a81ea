// The CSS vocabulary: name lookups in both directions, folding rules and the ids that other
// code tests by number and by range.
#include "vocabulary/vocabulary.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>

namespace cssfilter {
namespace {

using namespace std::literals;

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

struct NameCase {
  std::string_view text;
  int id;
};

const NameCase kPropertyNames[] = {
    {"color", 24},
    {"COLOR", 24},
    {"Color", 24},
    {"colour", 0},
    {"", 0},
    {"background-attachment", 1},   // first id
    {"z-index", 88},                // last single property
    {"background", 89},             // first shorthand
    {"padding", 102},               // last id
    {"text-decoration-color", 76},  // the longest name, 21 characters
    {"TEXT-DECORATION-COLOR", 76},
    {"text-decoration-colors", 0},  // one past the longest name
    {"font", 98},
    {"fonts", 0},  // never a prefix match ...
    {"fon", 0},    // ... nor a match of a longer name
    {"top", 80},
    {" color", 0},
    {"color ", 0},
    {"font\rsize", 0},  // CR | 0x20 is '-': only A to Z fold
    {"FONT\x0DSIZE", 0},
    {"color\0"sv, 0},  // an embedded zero is part of the name
    {"\xC3\x89"
     "color",
     0},
};

TEST(PropertyIdOf, FoldsAsciiLettersAndMatchesExactly) {
  for (const auto& c : kPropertyNames) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(propertyIdOf(c.text), c.id);
  }
}

TEST(PropertyIdOf, LeavesTheCallersTextAlone) {
  const std::string name = "Font-Weight";
  EXPECT_EQ(propertyIdOf(name), property::kFontWeight);
  EXPECT_EQ(name, "Font-Weight");
}

// Every name of the table finds its own id, in lower and in upper case, and the name
// comes back from the id: no two names collide in the index.
TEST(PropertyIdOf, EveryNameRoundTrips) {
  for (int id = 1; id <= property::kLast; ++id) {
    const std::string_view name = propertyNameOf(id);
    SCOPED_TRACE(std::string(name));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(propertyIdOf(name), id);
    EXPECT_EQ(propertyIdOf(upperAscii(name)), id);
  }
}

TEST(PropertyNameOf, OutOfRangeIdsHaveNoName) {
  for (int id : {0, -1, -102, property::kLast + 1, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(propertyNameOf(id).empty());
  }
  EXPECT_EQ(propertyNameOf(1), "background-attachment");
  EXPECT_EQ(propertyNameOf(102), "padding");
}

const NameCase kKeywords[] = {
    {"bold", 25},
    {"Bold", 0},  // keywords are never folded
    {"BOLD", 0},
    {"bol", 0},
    {"bolds", 0},
    {"", 0},
    {"inherit", 1},  // first id
    {"none", 2},     // 2 to 11: none and the border styles
    {"outset", 11},
    {"italic", 21},  // 21 to 37: font style, variant and weight
    {"900", 37},
    {"100", 29},
    {"top", 46},
    {"-konq-center", 55},
    {"-konq-around-floats", 173},  // last id
    {"center ", 0},
};

TEST(ValueIdOf, MatchesExactlyWithLetterCase) {
  for (const auto& c : kKeywords) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(valueIdOf(c.text), c.id);
  }
}

TEST(ValueIdOf, EveryKeywordRoundTrips) {
  for (int id = 1; id <= value::kLast; ++id) {
    const std::string_view text = keywordTextOf(id);
    SCOPED_TRACE(std::string(text));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(valueIdOf(text), id);
  }
  EXPECT_TRUE(keywordTextOf(0).empty());
  EXPECT_TRUE(keywordTextOf(value::kLast + 1).empty());
  EXPECT_TRUE(keywordTextOf(-1).empty());
}

TEST(IsNumericChar, OnlyDigitsAndFullStop) {
  const std::pair<char, bool> cases[] = {
      {'0', true},     {'9', true},     {'.', true},  {'/', false},  {':', false},    {'-', false},
      {',', false},    {'e', false},    {' ', false}, {'\0', false}, {'\xB2', false},  // superscript two
      {'\xB9', false}, {'\xD9', false},  // bytes whose low bits are those of a digit
  };
  for (const auto& [c, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    EXPECT_EQ(isNumericChar(c), expected);
  }
}

// Value access turns a font-size keyword into its position: the list must be the seven
// absolute sizes, smallest first, each a known keyword.
TEST(FontSizeKeywords, SmallestFirstAndAllKnown) {
  const std::pair<std::string_view, ValueId> expected[] = {
      {"xx-small", 12}, {"x-small", 13}, {"small", 14},    {"medium", 15},
      {"large", 16},    {"x-large", 17}, {"xx-large", 18},
  };
  ASSERT_EQ(kFontSizeKeywords.size(), std::size(expected));
  for (std::size_t i = 0; i < kFontSizeKeywords.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kFontSizeKeywords[i], expected[i].first);
    EXPECT_EQ(valueIdOf(kFontSizeKeywords[i]), expected[i].second);
  }
}

}  // namespace
}  // namespace cssfilter
