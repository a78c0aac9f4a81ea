// Declaration values: the per-property checks, the value tests the shorthands share, and
// the text helpers.
#include "css/values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "css/shorthand.h"
#include "support/sheet_description.h"

namespace cssfilter {
namespace {

using testing::RecordingSink;

// Runs tables of property values through the checks that decide what a style declaration may hold,
// and compares each result with its row. The tests work from the outside in: addDeclaration writes
// to a RecordingSink whose contents are compared, isValidValue is asked about one property at a
// time, and then come the helpers for lengths, integers, colours and border keywords. The layers
// differ in how they treat letter case and blanks, so the same text can be refused by a helper and
// accepted by addDeclaration, as "12PX" is. Every row builds its own sink and keyword, so rows can
// be added or moved freely.
struct AddCase {
  const char* name;
  const char* value;
  const char* stored;  // the one declaration added, or null for none
};

// The stored text is the trimmed input and not the form used for checking: "12PX" passes as a
// margin although isLength alone refuses it, and is stored with its capitals. Property names, in
// contrast, come out in lower case, as "COLOR" shows.
const AddCase kAdditions[] = {
    {"color", "Red ", "color:Red"},  // trailing blank trimmed, letter case kept
    {"color", "#abc", "color:#abc"},
    {"color", "rgb(1,2", "color:rgb(1,2"},  // "rgb" passes without a look at the rest
    {"color", "#abcd", nullptr},
    {"color", "#ggg", nullptr},
    {"color", "red important", nullptr},
    {"color", "RGB(0,0,0)", "color:RGB(0,0,0)"},  // the check folds a copy first
    {"COLOR", "blue", "color:blue"},
    {"colour", "blue", nullptr},
    {"margin-top", "0", nullptr},  // a number without a unit is not a length
    {"margin-top", "0px", "margin-top:0px"},
    {"margin-top", "-1.5em", "margin-top:-1.5em"},
    {"margin-top", "12ex", nullptr},
    {"margin-top", "12PX", "margin-top:12PX"},
    {"font-size", "12", "font-size:12"},
    {"font-size", "medium", nullptr},
    {"line-height", "1.5", nullptr},
    {"line-height", "150%", "line-height:150%"},
    {"height", "auto", "height:auto"},
    {"width", "auto", nullptr},
    {"outline-width", "thin", "outline-width:thin"},
    {"outline-width", "scroll", nullptr},
    {"display", "table-cell", "display:table-cell"},
    {"display", "inline-block", nullptr},
    {"list-style-type", "armenian", "list-style-type:armenian"},
    {"list-style-type", "hebrew", nullptr},
    {"text-align", "JUSTIFY", "text-align:JUSTIFY"},
    {"z-index", "-1", nullptr},
    {"z-index", "auto", "z-index:auto"},
    {"z-index", "10", "z-index:10"},
    {"font-family", "'Times New Roman'", "font-family:Times New Roman"},  // one pair of quotes goes
    {"font-family", "inherit", "font-family:inherit"},
    {"quotes", "   ", nullptr},  // empty once trimmed
    {"margin", "1px", nullptr},  // shorthands are never stored
    {"outline", "1px solid", nullptr},
};

// Follows a declaration the whole way, from a property name through propertyIdOf to what reaches
// the sink. A name the lookup does not know, such as "colour", must still be accepted by
// addDeclaration as an id and simply add nothing.
TEST(AddDeclaration, TrimsChecksAndCreates) {
  for (const AddCase& c : kAdditions) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.value);
    // A sink keeps what it receives, so one shared by the rows would make a refused value look
    // stored because of an earlier row.
    RecordingSink sink;
    addDeclaration(sink, propertyIdOf(c.name), c.value);
    // A null row is turned into the empty text first, because comparing a std::string with a null
    // character pointer is undefined. An empty description means the sink received nothing.
    EXPECT_EQ(sink.describe(), c.stored ? c.stored : "");
  }
}

// Font family suits this test because it takes any text, so a value that spells no keyword is
// still stored and its kUnknown can be observed. "'inherit'" gives kInherit only if the quotes are
// removed before the lookup; "Inherit" gives kUnknown because this lookup does not fold case.
TEST(AddDeclaration, HandsOverTheKeywordTheStoredTextSpells) {
  // The quotes go before the keyword is looked up; the lookup is exact in case.
  const std::pair<const char*, ValueId> cases[] = {{"inherit", value::kInherit},
                                                   {"'inherit'", value::kInherit},
                                                   {"Inherit", value::kUnknown},
                                                   {"Arial", value::kUnknown}};
  for (const auto& [text, keyword] : cases) {
    SCOPED_TRACE(text);
    RecordingSink sink;
    addDeclaration(sink, property::kFontFamily, text);
    // Has to be an ASSERT, since the next line reads entries[0], which does not exist if nothing
    // was stored. A failure here ends the test, so the remaining rows are not run.
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].keyword, keyword);
  }
}

struct ValidCase {
  // Held as an id and not as a name, so that rows can also pass ids that no name leads to, such as
  // -1 and 103.
  PropertyId id;
  const char* text;
  bool valid;
};

// At least one accepted and one refused value for every row of the property table.
const ValidCase kValidity[] = {
    {property::kBackgroundAttachment, "fixed", true},
    {property::kBackgroundAttachment, "SCROLL", true},
    {property::kBackgroundAttachment, "local", false},
    {property::kBorderLeftColor, "teal", true},
    {property::kTextDecorationColor, "#123456", true},
    {property::kTextDecorationColor, "#12345", false},
    {property::kBackgroundColor, "transparent", false},
    {property::kColor, "inherit", false},
    {property::kBorderCollapse, "collapse", true},
    {property::kBorderCollapse, "separate", true},
    {property::kBorderCollapse, "none", false},
    {property::kBorderSpacing, "2px", true},
    {property::kPaddingLeft, "5%", true},
    {property::kMinWidth, "auto", false},
    {property::kTextIndent, "-1em", true},
    {property::kBorderTopStyle, "none", true},
    {property::kBorderTopStyle, "Outset", true},
    {property::kOutlineStyle, "hidden", true},
    {property::kBorderRightStyle, "inherit", false},
    {property::kBorderRightStyle, "xx-small", false},  // the id just after the styles
    {property::kBorderBottomWidth, "medium", true},
    {property::kBorderBottomWidth, "thick", true},
    {property::kBorderBottomWidth, "0", false},
    {property::kBorderBottomWidth, "1pt", true},
    {property::kTop, "auto", true},
    {property::kLeft, "-3px", true},
    {property::kBottom, "none", false},
    {property::kCaptionSide, "top", true},
    {property::kCaptionSide, "left", false},
    {property::kClear, "both", true},
    {property::kClear, "none", true},
    {property::kClear, "all", false},
    {property::kDirection, "rtl", true},
    {property::kDirection, "auto", false},
    {property::kDisplay, "none", true},
    {property::kDisplay, "inline", true},
    {property::kDisplay, "run-in", true},
    {property::kDisplay, "compact", false},  // between the two accepted ranges
    {property::kDisplay, "marker", false},
    {property::kDisplay, "table", true},
    {property::kDisplay, "table-caption", true},
    {property::kDisplay, "auto", false},
    {property::kEmptyCells, "hide", true},
    {property::kEmptyCells, "none", false},
    {property::kFloat, "right", true},
    {property::kFloat, "both", false},
    {property::kFontFamily, "", true},  // always
    {property::kTextDecoration, "anything at all", true},
    {property::kFontSize, "10pt", true},
    {property::kFontSize, "larger", false},
    {property::kFontSize, "1.5", false},
    {property::kFontStyle, "oblique", true},
    {property::kFontStyle, "small-caps", false},
    {property::kFontVariant, "small-caps", true},
    {property::kFontVariant, "italic", false},
    {property::kFontWeight, "normal", true},
    {property::kFontWeight, "900", true},
    {property::kFontWeight, "light", true},
    {property::kFontWeight, "950", false},
    {property::kFontWeight, "small-caps", false},
    {property::kLetterSpacing, "normal", true},
    {property::kWordSpacing, "1px", true},
    {property::kWordSpacing, "auto", false},
    {property::kListStylePosition, "inside", true},
    {property::kListStylePosition, "left", false},
    {property::kListStyleType, "none", true},
    {property::kListStyleType, "disc", true},
    {property::kListStyleType, "upper-latin", true},
    {property::kListStyleType, "georgian", true},
    {property::kListStyleType, "cjk-ideographic", false},
    {property::kOrphans, "2", true},
    {property::kWidows, "two", false},
    {property::kOutlineColor, "invert", true},
    {property::kOutlineColor, "red", true},
    {property::kOutlineColor, "auto", false},
    {property::kOverflow, "scroll", true},
    {property::kOverflow, "clip", false},
    {property::kPageBreakAfter, "always", true},
    {property::kPageBreakBefore, "left", true},
    {property::kPageBreakBefore, "page", false},
    {property::kPageBreakInside, "avoid", true},
    {property::kPageBreakInside, "always", false},
    {property::kPosition, "relative", true},
    {property::kPosition, "sticky", false},
    {property::kQuotes, "inherit", true},
    {property::kQuotes, "", false},
    {property::kTableLayout, "fixed", true},
    {property::kTableLayout, "none", false},
    {property::kTextAlign, "left", true},
    {property::kTextAlign, "justify", true},
    {property::kTextAlign, "-konq-center", false},
    {property::kTextTransform, "uppercase", true},
    {property::kTextTransform, "none", true},
    {property::kTextTransform, "capitalize", true},  // both ends of the accepted range
    {property::kTextTransform, "lowercase", true},
    {property::kTextTransform, "rtl", false},  // the id just before
    {property::kTextTransform, "small-caps", false},
    {property::kUnicodeBidi, "bidi-override", true},
    {property::kUnicodeBidi, "isolate", false},
    {property::kVerticalAlign, "baseline", true},
    {property::kVerticalAlign, "text-bottom", true},
    {property::kVerticalAlign, "left", false},  // the id just after
    {property::kVerticalAlign, "2px", false},
    {property::kVisibility, "collapse", true},
    {property::kVisibility, "none", false},
    {property::kWhiteSpace, "nowrap", true},
    {property::kWhiteSpace, "pre-wrap", false},
    {property::kZIndex, "", true},  // the empty text counts as an integer
    // Properties the filter does not read, shorthands and unknown ids take nothing.
    {property::kBackgroundImage, "none", false},
    {property::kCursor, "pointer", false},
    {property::kTextShadow, "none", false},
    {property::kMargin, "1px", false},
    {property::kPadding, "1px", false},
    {property::kNone, "red", false},
    {-1, "red", false},
    {103, "red", false},
};

// Calls the check directly, without the trimming and unquoting of addDeclaration. That is why an
// empty text can be tested here: it is valid for z-index, where it counts as an integer, and
// refused for quotes.
TEST(IsValidValue, FollowsThePropertyTable) {
  for (const ValidCase& c : kValidity) {
    // The name is looked up for the ids -1 and 103 too, so propertyNameOf must return something a
    // std::string can be built from even for ids outside the table.
    SCOPED_TRACE(std::string(propertyNameOf(c.id)) + ": " + c.text);
    // Starts as kUnknown for each row and is not compared afterwards; the keyword handed on is
    // covered by the font family test above.
    ValueId keyword = value::kUnknown;
    EXPECT_EQ(isValidValue(c.id, c.text, keyword), c.valid);
  }
}

// The rows pin down a test of the beginning of the text: at most one minus sign, then digits and
// points in any number, then a lower-case unit. What follows the unit is ignored, so "12pxx"
// passes. The part before the unit may not be empty, but a lone sign is enough: "-px" passes and
// "px" does not. Points are not counted, so "1.2.3pt" passes as well.
TEST(IsLength, NumberAndUnit) {
  const std::pair<const char*, bool> cases[] = {
      {"12px", true},    {"12pxx", true}, {"5%", true},    {".5em", true},   {"-px", true},
      {"1.2.3pt", true}, {"12", false},   {"12p", false},  {"12PX", false},  {"", false},
      {"px", false},     {"+1px", false}, {"1 px", false}, {"--1px", false}, {"1ex", false},
      {"1cm", true},     {"1in", true},   {"1mm", true},   {"1pc", true},    {"-", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(isLength(text), expected);
  }
}

// The check looks for a character that is not a digit, so the empty text passes because it holds
// none. The z-index row with an empty text in the validity table depends on this, and the refusal
// of "-1" is what keeps negative z-index values out.
TEST(IsInteger, DigitsOnly) {
  EXPECT_TRUE(isInteger("0123456789"));
  EXPECT_TRUE(isInteger(""));
  EXPECT_FALSE(isInteger("-1"));
  EXPECT_FALSE(isInteger("1.0"));
  EXPECT_FALSE(isInteger("1 "));
}

// Each text is tested on its own and then, if it is a colour, sent through expandBackground. The
// two steps show that isColour only answers yes or no, while folding the name to lower case and
// dropping trailing blanks happen where the value is stored.
TEST(IsColour, TestsWithoutChangingTheTextAndGivesTheStoredForm) {
  struct Case {
    const char* text;
    bool colour;
    const char* stored;  // what the background shorthand keeps of the colour word
  };
  const Case cases[] = {
      {"RED  ", true, "red"},
      {"Teal", true, "teal"},
      {"#AbC", true, "#AbC"},  // the hash form keeps its case
      {"#aabbcc ", true, "#aabbcc"},
      {"#abcd", false, nullptr},
      {"#abg", false, nullptr},
      {"rgb(nonsense", true, "rgb(nonsense"},
      {"RGB(0,0,0)", false, nullptr},  // "rgb" is tested before folding
      {"no", false, nullptr},          // fewer than three characters
      {"GreyText", true, "greytext"},  // a system colour name
      {"GrayText", false, nullptr},
      {"Transparent", false, nullptr},
      {"LightGoldenrodYellow", true, "lightgoldenrodyellow"},  // the longest name
      {"LightGoldenrodYellowX", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A copy, so that the comparison after the call has the untouched literal to measure against;
    // folding in place would turn "Teal" into "teal" and be noticed.
    const std::string text = c.text;
    EXPECT_EQ(isColour(text), c.colour);
    EXPECT_EQ(text, c.text);
    // In this table a null stored form goes with every refused text, so the expansion is run for
    // the accepted ones only.
    if (c.stored != nullptr) {
      RecordingSink sink;
      // The shorthand cuts the text at spaces and keeps the first colour word: "RED  " is cut to
      // "RED" and stored as "red", while "#AbC" is stored as it stands.
      expandBackground(sink, text);
      EXPECT_EQ(sink.describe(), std::string("background-color:") + c.stored);
    }
  }
}

// Both helpers compare whole words without regard to case. The style test answers yes or no; the
// width test gives a number, with 0 for a word that is no width keyword, so no keyword may ever
// stand for 0.
TEST(BorderKeywords, StylesAndWidthsInAnyCase) {
  EXPECT_TRUE(isBorderStyle("none"));
  EXPECT_TRUE(isBorderStyle("DOUBLE"));
  EXPECT_TRUE(isBorderStyle("outset"));
  // A keyword the value lookup knows, but not one of the styles; being known is not enough.
  EXPECT_FALSE(isBorderStyle("inherit"));
  // Guards the upper end of the range of style ids, as the same word does in the validity table.
  EXPECT_FALSE(isBorderStyle("xx-small"));
  // Begins with a style name, so a comparison of the beginning alone would accept it.
  EXPECT_FALSE(isBorderStyle("solidly"));

  // These numbers are the pixel widths that the border shorthands write: "thick double #F00"
  // becomes a width of 6px on each side. The border-width shorthand keeps the word itself, so
  // "thin" stays "thin" there.
  EXPECT_EQ(borderWidthKeyword("thin"), 2);
  EXPECT_EQ(borderWidthKeyword("Medium"), 4);
  EXPECT_EQ(borderWidthKeyword("THICK"), 6);
  EXPECT_EQ(borderWidthKeyword("thinner"), 0);
  EXPECT_EQ(borderWidthKeyword(""), 0);
  // Much longer than any width keyword and starting with one; a match on the first word would give
  // 6.
  EXPECT_EQ(borderWidthKeyword("thick thick thick thick thick"), 0);
}

}  // namespace
}  // namespace cssfilter
