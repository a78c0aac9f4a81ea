// The scanner: the selector and block texts it cuts out of a CSS text, step by step, and
// the comments, markers and at-rules it skips.
#include "css/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cssfilter {
namespace {

using State = ParserState;

struct Step {
  State state;
  std::string unit;
  bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* os) {
  *os << "{" << static_cast<int>(s.state) << ", \"" << s.unit << "\"}";
}

// Every step of a reading driven the way the statement parser drives it: the state goes
// back to Start after each block.
std::vector<Step> scanAll(const char* text) {
  StylesheetReader reader;
  std::vector<Step> steps;
  if (!reader.load(text)) return steps;
  reader.setState(State::Start);
  do {
    reader.scanStep();
    steps.push_back({reader.state(), std::string(reader.unitText())});
    if (reader.state() == State::BlockRead) reader.setState(State::Start);
  } while (!reader.atEnd() && steps.size() < 100);
  return steps;
}

struct ScanCase {
  const char* text;
  std::vector<Step> steps;
};

const ScanCase kScanCases[] = {
    // The space after "{" is skipped by the step, the one before "}" is collected.
    {"h1 { color: red }", {{State::SelectorRead, "h1"}, {State::BlockRead, "color: red "}}},
    {"h1, h2 {}", {{State::SelectorRead, "h1,h2"}, {State::BlockRead, ""}}},
    {"div p {a:b}", {{State::SelectorRead, "divp"}, {State::BlockRead, "a:b"}}},
    // Tab, line feed and carriage return are dropped from a block, not turned into spaces.
    {"p {a:\tb\r\nc;}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:bc;"}}},
    // Control characters never enter a selector text; bytes from 0x80 pass unchanged.
    {"p\x01q\x7f{}", {{State::SelectorRead, "pq"}, {State::BlockRead, ""}}},
    {"caf\xe9 {a:M\xfcller}", {{State::SelectorRead, "caf\xe9"}, {State::BlockRead, "a:M\xfcller"}}},

    // At-rules: one ended by ";" is skipped whole, one with a block has that block read as
    // one text up to the first "}", and the outer "}" then starts the next selector text.
    {"@import url(a.css); p {x:y}",
     {{State::Start, "@importurl(a.css)"}, {State::SelectorRead, "p"}, {State::BlockRead, "x:y"}}},
    {"@media print { h1 { color: red } } p { color: blue }",
     {{State::AtRule, "@mediaprint"},
      {State::BlockRead, "h1 { color: red "},
      {State::SelectorRead, "}p"},
      {State::BlockRead, "color: blue "}}},
    // A "}" right after the ";" that ends an at-rule goes with it.
    {"@charset 'x';}p{a:b}",
     {{State::Start, "@charset'x'"}, {State::SelectorRead, "p"}, {State::BlockRead, "a:b"}}},
    {"@x;}}p{a:b}", {{State::Start, "@x"}, {State::SelectorRead, "}p"}, {State::BlockRead, "a:b"}}},
    // An "@" anywhere in the selector text makes it an at-rule.
    {"a@b {c:d} e{f:g}",
     {{State::AtRule, "a@b"},
      {State::BlockRead, "c:d"},
      {State::SelectorRead, "e"},
      {State::BlockRead, "f:g"}}},

    // A selector text ended by ";" is dropped and reading goes on after it.
    {"h1; p { a:b }", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b "}}},
    {"a;b;c{d:e}", {{State::SelectorRead, "c"}, {State::BlockRead, "d:e"}}},

    // Comments.
    {"p /* note */ { a:b }", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b "}}},
    {"p { a:b /* note */ }", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b  "}}},
    {"p{a:b/*x*/}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}}},
    {"p{a:b/*x*//*y*/c:d}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:bc:d"}}},
    {"/*a*//*b*/p{}", {{State::SelectorRead, "p"}, {State::BlockRead, ""}}},
    {"p{a:/*}*/b}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}}},
    // Slash, asterisk, slash does not close itself: the comment runs to the end.
    {"/*/ p {}", {{State::Start, ""}}},
    {"p{a:b}/* x *", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}, {State::Start, ""}}},
    // A "/" that is the last character starts no comment; it is dropped with its text.
    {"p{a:b}/", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}, {State::Start, ""}}},
    {"a/b{c:d}", {{State::SelectorRead, "a/b"}, {State::BlockRead, "c:d"}}},

    // HTML comment markers, tested only with five characters or more left.
    {"<!-- p { a:b } -->", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b "}, {State::Start, ""}}},
    {"<!-- p { a:b } -->\r\nq{c:d}",
     {{State::SelectorRead, "p"},
      {State::BlockRead, "a:b "},
      {State::SelectorRead, "q"},
      {State::BlockRead, "c:d"}}},
    {"-->{}", {{State::SelectorRead, ""}, {State::BlockRead, ""}}},
    {"-->{", {{State::SelectorRead, "-->"}}},
    {"<!---->p{}", {{State::SelectorRead, "p"}, {State::BlockRead, ""}}},
    {"p{a:-->b}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}}},
    {"p{a:--b}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:--b"}}},

    // Quotes and backslashes mean nothing to the scanner.
    {"p{a:\"}\"}", {{State::SelectorRead, "p"}, {State::BlockRead, "a:\""}, {State::Start, ""}}},
    {"p\\{a:b}", {{State::SelectorRead, "p\\"}, {State::BlockRead, "a:b"}}},

    // The end of the text ends whatever is open.
    {"p { a:b", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}}},
    {"p {", {{State::SelectorRead, "p"}}},
    {"p {   /* c */", {{State::SelectorRead, "p"}, {State::SelectorRead, ""}}},
    {"p{a:b} trailing", {{State::SelectorRead, "p"}, {State::BlockRead, "a:b"}, {State::Start, ""}}},
    {"   \r\n ", {{State::Start, ""}}},
};

TEST(StylesheetReader, CutsTextIntoSelectorAndBlockTexts) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scanAll(c.text), c.steps);
  }
}

TEST(StylesheetReader, LoadCopiesUpToTheTerminator) {
  StylesheetReader reader;
  EXPECT_FALSE(reader.load(""));
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.load(nullptr));
  EXPECT_TRUE(reader.atEnd());

  // An embedded zero ends the text.
  const char text[] = "p{a:b}\0q{c:d}";
  std::string owned(text, sizeof text - 1);
  ASSERT_TRUE(reader.load(owned.c_str()));
  owned.assign(owned.size(), 'x');  // the reader keeps its own copy
  reader.setState(State::Start);
  reader.scanStep();
  EXPECT_EQ(reader.unitText(), "p");
  reader.scanStep();
  EXPECT_EQ(reader.unitText(), "a:b");
  EXPECT_TRUE(reader.atEnd());
}

struct SkipCase {
  const char* text;
  std::size_t cursor;  // after one skipComments at the start
};

const SkipCase kSkipCases[] = {
    {"/**/p", 4},      {"/*/p", 4},                   // unclosed: to the end
    {"/*/*/", 5},                                     // the asterisk of the opening does not close
    {"/", 0},          {"/x*/", 0}, {"p/**/", 0},     // only at the cursor
    {"/*a*//*b*/", 5},                                // at most one comment
    {"<!--p", 4},                                     // five characters left: the marker is tested
    {"<!--", 0},                                      // four: it is not
    {"-->ab", 3},      {"-->a", 0}, {"<!---->x", 7},  // an opening marker, then a closing one
    {"/*a*/<!--x", 9},                                // the markers after a comment
    {"/*a*/<!--", 5},                                 // four left after the comment
    {"<!-x-->", 0},
};

TEST(StylesheetReader, SkipCommentsTakesOneCommentThenTheMarkers) {
  for (const SkipCase& c : kSkipCases) {
    SCOPED_TRACE(c.text);
    StylesheetReader reader;
    ASSERT_TRUE(reader.load(c.text));
    reader.skipComments();
    EXPECT_EQ(reader.cursor(), c.cursor);
  }
}

}  // namespace
}  // namespace cssfilter
