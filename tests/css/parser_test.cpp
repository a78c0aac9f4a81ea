// The statement parser: whole CSS texts into rules, block texts into the name and value
// pairs handed to the expansion; and the whole reader on real-world, random and degenerate
// texts.
#include "css/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/file_reading.h"
#include "support/sheet_description.h"
#include "vocabulary/char_class.h"

namespace cssfilter {
namespace {

using testing::readBlock;
using testing::readRules;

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
    {"h1, h2.note,#main ,*,p#x.y,\tdiv p {color:red}", {"h1,h2.note,#main,*,p#x.y,divp {color:red}"}},
    {"a:hover {color:red}", {"a:hover {color:red}"}},
    {"caf\xe9 {color:red}", {"caf\xe9 {color:red}"}},
    // Rules keep text order, also when their selectors repeat.
    {"p {color:red} h1 {color:green} p {margin-top:1pt}",
     {"p {color:red}", "h1 {color:green}", "p {margin-top:1pt}"}},
    // A rule keeps the last value of each property where the property first appears, and
    // lists a repeated text once. A rule listing the same texts as the last rule of each
    // of them is folded into it: always when it directly follows, else when it only sets
    // properties that rule sets.
    {"p {color:red; margin-top:1pt; color:blue}", {"p {color:blue|margin-top:1pt}"}},
    {"p, h1, p {color:red} p,h1 {font-size:9pt; color:blue} h1,p {color:green}",
     {"p,h1 {color:green|font-size:9pt}"}},
    {"p {color:red; margin-top:1pt} h1 {color:green} p {color:blue}",
     {"p {color:blue|margin-top:1pt}", "h1 {color:green}"}},
    {"p, h1 {color:red} h1 {color:green} p, h1 {color:blue}",
     {"p,h1 {color:red}", "h1 {color:green}", "p,h1 {color:blue}"}},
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
    // Tabs and line feeds are dropped, not replaced: a block of nothing else is empty.
    {"p {\n\t}", {}},
    {"p {\n\tcolor:\nred;\n\tfont-family: a\n b\n}", {"p {color:red|font-family:a b}"}},
    // "-", "/" and "<" are ordinary characters wherever they start no comment or marker.
    {"a-b, c/d, e<f, g--h {margin-left: -1px; font-family: a/b, <c>-d}",
     {"a-b,c/d,e<f,g--h {margin-left:-1px|font-family:a/b}"}},
    {"p-/*x*/q {margin-/**/left: -/**/1px}", {"p-q {margin-left:-1px}"}},
};

TEST(ParseStylesheet, AssemblesRules) {
  for (const SheetCase& c : kSheets) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readRules(c.text), c.rules);
  }
}

TEST(ParseStylesheet, EmptyTextIsTheOnlyFailure) {
  const std::pair<std::string, int> cases[] = {{"", -1},
                                               {std::string("\0p{color:red}", 13), -1},
                                               {"   \n", 0},
                                               {"/* only a comment */", 0},
                                               {"no rule here", 0}};
  for (const auto& [text, result] : cases) {
    SCOPED_TRACE(text);
    flat::Stylesheet sheet;
    EXPECT_EQ(parseStylesheet(text, sheet), result);
    EXPECT_TRUE(sheet.rules().empty());
  }
}

TEST(ParseStylesheet, StopsAtAnEmbeddedZero) {
  EXPECT_EQ(readRules(std::string("p{color:red}\0q{color:blue}", 26)),
            std::vector<std::string>{"p {color:red}"});
}

struct BlockCase {
  const char* text;
  const char* declarations;
};

// Each block is read as the block of a rule "p { ... }", through the scanner as the import
// reads it. "quotes" takes any non-empty text unchanged, so it shows the value exactly as
// the block parser hands it over (less the trailing white space that the checks trim).
const BlockCase kBlocks[] = {
    {"color: red; ; font-size : 12pt", "color:red|font-size:12pt"},
    {"color red", ""},  // no colon: the name is "colorred" and the value empty
    {"quotes: red !important", "quotes:red important"},
    {"quotes: url(a:b.png)", "quotes:url(ab.png)"},
    {"quotes:    a", "quotes:a"},
    {"quotes: a  b", "quotes:a  b"},        // every space stays
    {"quotes: a \t\v\n b", "quotes:a  b"},  // tab, line feed and the like are dropped
    {"quotes: a_b+c*d;e", "quotes:abcd"},   // "e" is a name without a value
    {"quotes: M\xfcller", "quotes:Mller"},
    {"quotes: #a.b-c(d),\"e\"'f'%/g", "quotes:#a.b-c(d),\"e\"'f'%/g"},
    {"font-family: 'Times New Roman', serif", "font-family:Times New Roman"},
    {"quotes: 'a'", "quotes:a"},
    {";;;", ""},
    {":red", ""},
    {"color:", ""},
};

TEST(ParseStylesheet, CutsBlocksIntoNameAndValuePairs) {
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readBlock(c.text), c.declarations);
  }
}

// The reader on whatever it is given: the real-world style sheets, random bytes and
// degenerate texts. Under the sanitizers of the dev build this shows that no read leaves
// its buffer; the checks show that what comes out is well formed.
// Every selector text is a non-empty piece free of white space, control characters and
// commas; every declaration is a single property whose value holds only the characters
// that the block parser keeps.
void expectWellFormed(const flat::Stylesheet& sheet) {
  const auto keptInValue = [](char c) {
    return isLetter(c) || isDigit(c) || c == ' ' ||
           std::string_view("#.-(),\"'%/").find(c) != std::string_view::npos;
  };
  for (const flat::Rule& rule : sheet.rules()) {
    for (const flat::Selector& selector : sheet.selectorsOf(rule)) {
      const std::string_view text = selector.text;
      const bool clean = std::none_of(text.begin(), text.end(),
                                      [](char c) { return isWhiteSpace(c) || isControl(c) || c == ','; });
      EXPECT_TRUE(!text.empty() && clean) << "selector \"" << text << '"';
    }
    for (const flat::Declaration& d : sheet.declarationsOf(rule)) {
      EXPECT_TRUE(d.property() >= 1 && d.property() < property::kFirstShorthand) << d.property();
      EXPECT_TRUE(std::all_of(d.value().begin(), d.value().end(), keptInValue))
          << "value \"" << d.value() << '"';
    }
  }
}

TEST(ReaderRobustness, RealWorldStyleSheets) {
  const std::vector<std::filesystem::path> files = testing::corpusStyleSheets(CSSFILTER_CORPUS_DIR);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << CSSFILTER_CORPUS_DIR;
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.string());
    flat::Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(testing::readFile(path), sheet), 0);
    EXPECT_FALSE(sheet.rules().empty());
    expectWellFormed(sheet);
  }
}

TEST(ReaderRobustness, RandomBytes) {
  // A fixed seed and the engine's raw output, so every platform sees the same texts. Half
  // of the characters come from the ones the reader gives a meaning to.
  std::mt19937 engine(20261222);
  const std::string_view meaningful = "{};:@/*<!->,.#\"'% \t\r\n\\abpxz09()";
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = engine() % 300;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const auto bits = static_cast<std::uint32_t>(engine());
      char c =
          (bits & 1) ? meaningful[(bits >> 1) % meaningful.size()] : static_cast<char>((bits >> 8) & 0xFF);
      text.push_back(c == '\0' ? ' ' : c);
    }
    SCOPED_TRACE(round);
    flat::Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(text, sheet), text.empty() ? -1 : 0);
    expectWellFormed(sheet);
  }
}

TEST(ReaderRobustness, DegenerateTexts) {
  // Long runs of what starts comments, markers, blocks and at-rules; an unclosed comment;
  // nothing but separators.
  const std::string units[] = {"/", "*", "/*", "*/", "<",    "<!--", "-->", "-", "{",    "}", ";",
                               "@", ":", "'",  "p{", "p{a:", "a:b;", "@m{", ",", "rgb(", "#"};
  for (const std::string& unit : units) {
    SCOPED_TRACE(unit);
    std::string text;
    while (text.size() < 100000) text += unit;
    flat::Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(text, sheet), 0);
    expectWellFormed(sheet);
  }
  flat::Stylesheet sheet;
  ASSERT_EQ(parseStylesheet("p{color:red}/*" + std::string(100000, 'x'), sheet), 0);
  EXPECT_EQ(sheet.rules().size(), 1u);
}

}  // namespace
}  // namespace cssfilter
