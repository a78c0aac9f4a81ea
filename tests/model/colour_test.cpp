// Colour values: the colour table, the named, system, hash and rgb() forms, and the texts
// that are not colours.
#include "model/colour.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/colour_table.h"
#include "platform/user_interface.h"

namespace cssfilter {
namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | g << 8 | b << 16;
}

struct ColourCase {
  const char* text;
  std::uint32_t value;
};

const ColourCase kColours[] = {
    {"red", 255},
    {"Red", 255},
    {"RED", 255},
    {"red \t\r\n", 255},
    {" red", kNotAColour},  // leading white space is kept
    {"#ff0000", 255},
    {"#F00", 255},
    {"#0a1b2c", rgb(0x0a, 0x1b, 0x2c)},
    {"#0A1B2C ", rgb(0x0a, 0x1b, 0x2c)},
    {"#abc", rgb(0xaa, 0xbb, 0xcc)},
    {"#ff00", kNotAColour},
    {"#", kNotAColour},
    {"#12345g", rgb(0x01, 0x23, 0x45)},  // the digits before the first non-digit make the number
    {"#x12345", rgb(0, 0, 0)},
    {"#1g3", rgb(0, 0, 0x11)},
    {"mediumpurple", rgb(0x93, 0x70, 0xd8)},
    {"palevioletred", rgb(0xd8, 0x70, 0x93)},
    {"aliceblue", rgb(0xf0, 0xf8, 0xff)},
    {"yellowgreen", rgb(0x9a, 0xcd, 0x32)},
    {"grey", rgb(0x80, 0x80, 0x80)},
    {"LightGoldenrodYellow", rgb(0xfa, 0xfa, 0xd2)},
    {"transparent", kNotAColour},
    {"inherit", kNotAColour},
    {"graytext", kNotAColour},
    {"buttonshadow", kNotAColour},
    {"inactivecaptiontext", kNotAColour},
    {"", kNotAColour},
    {"   ", kNotAColour},

    {"rgb(255,0,0)", 255},
    {"RGB( 255 , 0 , 0 )", 255},
    {"rgb(100%,0%,0%)", 255},
    {"rgb(50%,0,0)", rgb(128, 0, 0)},
    {"rgb(1.5,0,0)", rgb(4, 0, 0)},  // a fraction turns the percent mode on
    {"rgb(300,0,0)", rgb(255, 0, 0)},
    {"rgb(50%,128,0)", rgb(128, 255, 0)},  // later components are scaled too
    {"rgb(10%,20,30.5)", rgb(26, 51, 78)},
    {"rgb(0,0,255]", rgb(0, 0, 255)},  // nothing after the third component is examined
    {"rgb(1,2,3", kNotAColour},
    {"rgb(255,0,0", kNotAColour},
    {"rgb(0,50%,0)", kNotAColour},  // percent on a later component only
    {"rgb(0,1.5,0)", kNotAColour},
    {"rgb(1.,0,0)", kNotAColour},
    {"rgb(1.", kNotAColour},
    {"rgb(-1,0,0)", kNotAColour},
    {"rgb(1 2 3)", kNotAColour},
    {"rgb(1,,3)", kNotAColour},
    {"rgb(", kNotAColour},
    {"rgb 1,2,3)", kNotAColour},
    {"rgba(1,2,3,0)", kNotAColour},
    // Long digit runs saturate: no wrap-around, no overflow, no zero divisor.
    {"rgb(99999999999999999999,4294967297,0)", rgb(255, 255, 0)},
    {"rgb(4294967296,1,0)", rgb(255, 1, 0)},
    {"rgb(1.00000000000000000000000000000000000000,0,0)", rgb(3, 0, 0)},
    {"rgb(100.000000000000000000000000000000000%,0,0)", rgb(255, 0, 0)},
    {"rgb(0.0000000000000000000000000000000000001%,0,0)", rgb(0, 0, 0)},
};

TEST(ParseColour, FormsAndNonColours) {
  for (const ColourCase& c : kColours) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseColour(c.text), c.value);
  }
}

TEST(ColourTable, HoldsTheNamedAndTheSystemColours) {
  const auto entries = colourTableEntries();
  std::size_t named = 0;
  std::size_t system = 0;
  std::set<std::string_view> names;
  for (const ColourTableEntry& e : entries) {
    SCOPED_TRACE(std::string(e.name));
    EXPECT_TRUE(names.insert(e.name).second) << "duplicate name";
    (e.systemIndex < 0 ? named : system) += 1;
    // Names are lower case; texts "#" and six lower-case hex digits.
    for (char c : e.name) EXPECT_TRUE(c >= 'a' && c <= 'z');
    ASSERT_EQ(e.text.size(), 7u);
    EXPECT_EQ(e.text[0], '#');
    for (char c : e.text.substr(1)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    EXPECT_TRUE(isColourName(e.name));
    // Every entry parses back to the value its text spells.
    EXPECT_EQ(parseColour(e.name), parseColour(e.text));
  }
  EXPECT_EQ(named, 147u);
  EXPECT_EQ(system, 26u);

  // Both spellings of the greys, and the pairs with equal values.
  for (const char* pair : {"gray grey", "darkslategray darkslategrey", "aqua cyan", "fuchsia magenta"}) {
    SCOPED_TRACE(pair);
    const std::string text = pair;
    const std::size_t space = text.find(' ');
    EXPECT_NE(parseColour(text.substr(0, space)), kNotAColour);
    EXPECT_EQ(parseColour(text.substr(0, space)), parseColour(text.substr(space + 1)));
  }
  EXPECT_FALSE(isColourName("Red"));  // the caller folds
  EXPECT_FALSE(isColourName("rebeccapurple"));
  EXPECT_FALSE(isColourName(""));
}

TEST(ColourTable, SystemNamesReadThePlatformColours) {
  const std::pair<const char*, int> names[] = {
      {"activeborder", 10},    {"activecaption", 2},      {"appworkspace", 12},     {"background", 1},
      {"buttonface", 15},      {"buttonhighlight", 20},   {"buttontext", 18},       {"captiontext", 9},
      {"greytext", 17},        {"highlight", 13},         {"highlighttext", 14},    {"inactiveborder", 11},
      {"inactivecaption", 3},  {"infobackground", 24},    {"infotext", 23},         {"menu", 4},
      {"menutext", 7},         {"scrollbar", 0},          {"threeddarkshadow", 21}, {"threedface", 15},
      {"threedhighlight", 20}, {"threedlightshadow", 22}, {"threedshadow", 16},     {"window", 5},
      {"windowframe", 6},      {"windowtext", 8},
  };
  for (const auto& [name, index] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parseColour(name), platform::systemColour(index) & 0xFFFFFF);
    for (const ColourTableEntry& e : colourTableEntries()) {
      if (e.name == name) {
        EXPECT_EQ(e.systemIndex, index);
      }
    }
  }
}

TEST(ColourTable, SystemColourTextsAreLowerCaseHexWithLeadingZeros) {
  for (const ColourTableEntry& e : colourTableEntries()) {
    if (e.systemIndex < 0) continue;
    SCOPED_TRACE(e.name);
    ASSERT_EQ(e.text.size(), 7u);
    EXPECT_EQ(e.text[0], '#');
    EXPECT_EQ(parseColour(e.text), platform::systemColour(e.systemIndex) & 0xFFFFFF);
    for (char ch : e.text.substr(1))
      EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')) << e.text;
  }
}

}  // namespace
}  // namespace cssfilter
