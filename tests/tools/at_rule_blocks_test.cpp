// At-rule blocks taken out before the filter reads a sheet.
#include "at_rule_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cssfilter::tool {
namespace {

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct BlockCase {
  const char* text;
  const char* expected;
  std::size_t blocks;
};
const BlockCase kBlocks[] = {
    {"@media print { .a { color: red } } body { margin: 0 }", "  body { margin: 0 }", 1},
    {"@supports (x) { @media print { .a {} } .b {} } p {}", "  p {}", 1},
    {"@font-face { src: url(a.woff) } @import url(x.css); p {}", "  @import url(x.css); p {}", 1},
    // Braces and at signs inside strings, comments and rules do not count.
    {"p { content: \"@media {\" } /* @media { */ h1 {}", "p { content: \"@media {\" } /* @media { */ h1 {}",
     0},
    {"@media x { p { content: '}' } } h1 {}", "  h1 {}", 1},
    {"p { color: red } @keyframes k { from { top: 0 } to { top: 1px } }", "p { color: red }  ", 1},
    {"p {} @media screen { q {} ", "p {}  ", 1},  // unclosed: to the end
    {"@charset \"utf-8\"; p {}", "@charset \"utf-8\"; p {}", 0},
};

TEST(WithoutAtRuleBlocks, RemovesEachBlockWithAllItNests) {
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(c.text);
    const BlocksRemoved removed = withoutAtRuleBlocks(bytesOf(c.text));
    EXPECT_EQ(std::string(removed.text.begin(), removed.text.end()), c.expected);
    EXPECT_EQ(removed.blocks, c.blocks);
  }
}

std::vector<unsigned char> utf16(const std::string& text, bool bigEndian) {
  std::vector<unsigned char> bytes =
      bigEndian ? std::vector<unsigned char>{0xFE, 0xFF} : std::vector<unsigned char>{0xFF, 0xFE};
  for (char c : text) {
    // A brace in the high byte of a unit is not a brace.
    const unsigned char high = c == 'x' ? '{' : 0;
    const unsigned char low = c == 'x' ? 'x' : static_cast<unsigned char>(c);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

TEST(WithoutAtRuleBlocks, ReadsUtf16InEitherOrder) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const BlocksRemoved removed = withoutAtRuleBlocks(utf16("@media x { a {} } p { x: 1 }", bigEndian));
    EXPECT_EQ(removed.blocks, 1u);
    EXPECT_EQ(removed.text, utf16("  p { x: 1 }", bigEndian));
  }
  // An odd byte after the last unit is kept.
  std::vector<unsigned char> odd = utf16("p {}", false);
  odd.push_back('!');
  EXPECT_EQ(withoutAtRuleBlocks(odd).text, odd);
}

}  // namespace
}  // namespace cssfilter::tool
