// The colour names: the named colours in alphabetical order, then the system colour names,
// looked up by their exact lower-case spelling.
#include "vocabulary/colour_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cssfilter {
namespace {

TEST(ColourNames, NamedColoursFirstThenTheSystemNames) {
  ASSERT_EQ(kColourNames.size(), 173u);
  EXPECT_EQ(kNamedColourCount, 147u);
  const ColourName& first = kColourNames[0];
  EXPECT_EQ(first.name, "aliceblue");
  EXPECT_EQ(first.text, "#f0f8ff");
  EXPECT_EQ(first.systemIndex, -1);
  EXPECT_EQ(kColourNames[146].name, "yellowgreen");
  EXPECT_EQ(kColourNames[147].name, "activeborder");
  EXPECT_EQ(kColourNames[147].text, "");
  EXPECT_EQ(kColourNames[147].systemIndex, 10);
  EXPECT_EQ(kColourNames[172].name, "windowtext");
  EXPECT_EQ(kColourNames[172].systemIndex, 8);
  // Two values that differ from the ones commonly listed, kept as the host has them.
  EXPECT_EQ(kColourNames[static_cast<std::size_t>(colourNamePosition("mediumpurple"))].text, "#9370d8");
  EXPECT_EQ(kColourNames[static_cast<std::size_t>(colourNamePosition("palevioletred"))].text, "#d87093");
}

TEST(ColourNamePosition, ExactLowerCaseNamesOnly) {
  const std::pair<std::string_view, int> cases[] = {
      {"aliceblue", 0},
      {"yellowgreen", 146},
      {"activeborder", 147},
      {"windowtext", 172},
      {"lightgoldenrodyellow", 70},   // the longest name
      {"lightgoldenrodyellowx", -1},  // one byte longer than any name
      {"AliceBlue", -1},              // the caller folds; the lookup compares exactly
      {"aliceblu", -1},
      {"aliceblue ", -1},
      {"", -1},
      {std::string_view("red\0", 4), -1},
  };
  for (const auto& [name, position] : cases) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(colourNamePosition(name), position);
  }
  // Every name is found where it stands.
  for (std::size_t i = 0; i < kColourNames.size(); ++i)
    EXPECT_EQ(colourNamePosition(kColourNames[i].name), static_cast<int>(i)) << kColourNames[i].name;
}

}  // namespace
}  // namespace cssfilter
