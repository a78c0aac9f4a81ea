// The statement parser: whole CSS texts into rules, selector texts into selector groups,
// block texts into the name and value pairs handed to the expansion.
#include "css/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/css_description.h"

namespace cssfilter {
namespace {

using testing::describeDeclarations;
using testing::describeRules;

std::vector<std::string> parse(const char* text) {
  Stylesheet sheet;
  EXPECT_EQ(parseStylesheet(text, sheet), 0);
  return describeRules(sheet);
}

struct SheetCase {
  const char* text;
  std::vector<std::string> rules;
};

const SheetCase kSheets[] = {
    // The road of one rule: a group of two, the font and margin shorthands expanded in
    // place, every value checked.
    {"h1, p.note { font: bold 12pt Arial; margin: 6pt; color: red }",
     {"h1,p.note {font-weight:bold|font-size:12pt|font-family:Arial|margin-top:6pt|margin-bottom:6pt|"
      "margin-right:6pt|margin-left:6pt|color:red}"}},
    // A rule needs a non-empty selector text and a non-empty block text.
    {"h1 {}", {}},
    {"h1 { }", {}},
    {"{ color: red }", {}},
    {"h1 { foo: 1 }", {"h1 {}"}},
    {", {color:red}", {" {color:red}"}},  // a group without selectors still makes a rule
    {"p { /* c */ }", {"p {}"}},          // the blank after the comment is a block text
    {"h1, h2.note, #main, *, p#x.y { color: red }", {"h1,h2.note,#main,*,p#x.y {color:red}"}},
    {"h1,,h2 {color:red}", {"h1,h2 {color:red}"}},
    {"div p {color:red}", {"divp {color:red}"}},
    {"a:hover {color:red}", {"a:hover {color:red}"}},
    {"caf\xe9 {color:red}", {"caf\xe9 {color:red}"}},
    // Rules keep text order, also when their selectors repeat.
    {"p {color:red} p {color:blue} h1 {color:green}",
     {"p {color:red}", "p {color:blue}", "h1 {color:green}"}},
    // What the scanner drops never reaches a rule.
    {"@import url(a.css); p {color:red}", {"p {color:red}"}},
    {"@media print { h1 { color: red } } p { color: blue }", {"}p {color:blue}"}},
    {"h1; p {color:red}", {"p {color:red}"}},
    {"p {color:red} q {color:blue", {"p {color:red}", "q {color:blue}"}},
    {"p {color:red} q {", {"p {color:red}"}},
    {"p {color:red} q", {"p {color:red}"}},
    // A missing ";" runs two declarations into one value, which then fails its check.
    {"p { color: red font-size: 12pt }", {"p {}"}},
    // White space inside a property name is dropped.
    {"p { fo nt-size: 12pt }", {"p {font-size:12pt}"}},
    {"p { COLOR: Blue; colour: blue }", {"p {color:Blue}"}},
    {"p { *zoom: 1; _color: red }", {"p {color:red}"}},  // "_" is not a name character
};

TEST(ParseStylesheet, AssemblesRules) {
  for (const SheetCase& c : kSheets) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse(c.text), c.rules);
  }
}

TEST(ParseStylesheet, EmptyTextIsTheOnlyFailure) {
  Stylesheet sheet;
  EXPECT_EQ(parseStylesheet("", sheet), -1);
  EXPECT_EQ(parseStylesheet(nullptr, sheet), -1);
  EXPECT_EQ(parseStylesheet("   \n", sheet), 0);
  EXPECT_EQ(parseStylesheet("/* only a comment */", sheet), 0);
  EXPECT_EQ(parseStylesheet("no rule here", sheet), 0);
  EXPECT_TRUE(sheet.rules().empty());
}

TEST(ParseStylesheet, StopsAtAnEmbeddedZero) {
  const std::string text("p{color:red}\0q{color:blue}", 26);
  EXPECT_EQ(parse(text.c_str()), std::vector<std::string>{"p {color:red}"});
}

TEST(ParseStylesheet, AppendsToTheGivenSheet) {
  Stylesheet sheet;
  ASSERT_EQ(parseStylesheet("p {color:red}", sheet), 0);
  ASSERT_EQ(parseStylesheet("q {color:blue}", sheet), 0);
  EXPECT_EQ(describeRules(sheet), (std::vector<std::string>{"p {color:red}", "q {color:blue}"}));
}

TEST(ParseSelectorGroup, PiecesBecomeSelectorsOfTheirKind) {
  EXPECT_EQ(parseSelectorGroup(""), nullptr);

  const auto group = parseSelectorGroup("h1, h2.note,#main ,*,p#x.y,\tdiv p");
  ASSERT_NE(group, nullptr);
  struct Expected {
    const char* text;
    SelectorKind kind;
  };
  const Expected expected[] = {{"h1", SelectorKind::Simple},  {"h2.note", SelectorKind::Dot},
                               {"#main", SelectorKind::Hash}, {"*", SelectorKind::Wildcard},
                               {"p#x.y", SelectorKind::Dot},  {"divp", SelectorKind::Simple}};
  ASSERT_EQ(group->size(), std::size(expected));
  for (std::size_t i = 0; i < group->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*group)[i]->text(), expected[i].text);
    EXPECT_EQ((*group)[i]->kind(), expected[i].kind);
  }

  const auto onlyCommas = parseSelectorGroup(", ,");
  ASSERT_NE(onlyCommas, nullptr);
  EXPECT_TRUE(onlyCommas->empty());
}

struct BlockCase {
  const char* text;
  const char* declarations;
};

// "quotes" takes any non-empty text unchanged, so it shows the value exactly as the block
// parser hands it over (less the trailing white space that the checks trim).
const BlockCase kBlocks[] = {
    {"color: red; ; font-size : 12pt", "color:red|font-size:12pt"},
    {"color red", ""},  // no colon: the name is "colorred" and the value empty
    {"quotes: red !important", "quotes:red important"},
    {"quotes: url(a:b.png)", "quotes:url(ab.png)"},
    {"quotes:    a", "quotes:a"},
    {"quotes: a \t\v b", "quotes:a    b"},  // every white-space character becomes one space
    {"quotes: a_b+c*d;e", "quotes:abcd"},   // "e" is a name without a value
    {"quotes: M\xfcller", "quotes:Mller"},
    {"quotes: #a.b-c(d),\"e\"'f'%/g", "quotes:#a.b-c(d),\"e\"'f'%/g"},
    {"font-family: 'Times New Roman', serif", "font-family:Times New Roman"},
    {"quotes: 'a'", "quotes:a"},
    {";;;", ""},
    {":red", ""},
    {"color:", ""},
};

TEST(ParseDeclarationBlock, HandsOverNameAndValuePairs) {
  EXPECT_EQ(parseDeclarationBlock(""), nullptr);
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(c.text);
    const auto list = parseDeclarationBlock(c.text);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(describeDeclarations(*list), c.declarations);
  }
}

}  // namespace
}  // namespace cssfilter
