// The CSS text writer: exact text pieces, quoting of font families, and when the buffer is
// delivered.
#include "export/write_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cssfilter {
namespace {

// Collects the text and the size of every delivery.
class RecordingOutput : public TextOutput {
 public:
  void deliver(const char* piece, std::uint32_t bytes) override {
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, kTextBufferSize);
    text.append(piece, bytes);
    deliveries.push_back(bytes);
  }

  std::string text;
  std::vector<std::uint32_t> deliveries;
};

TEST(WriteRules, ExactTextOfRules) {
  RecordingOutput output;
  CssWriter writer(output);
  writer.openRule("Heading_1 {");
  writer.fontFamily("Arial");
  writer.declaration(property::kFontSize, "16pt");
  writer.closeRule();
  writer.openRule("p {");
  writer.declaration(property::kTextAlign, "left");
  writer.closeRule();
  EXPECT_TRUE(output.deliveries.empty());  // nothing goes out before the final flush
  writer.flush();
  EXPECT_EQ(output.text,
            "Heading_1 {\r\n\tfont-family: 'Arial';\r\n\tfont-size: 16pt;\r\n}\r\n"
            "p {\r\n\ttext-align: left;\r\n}\r\n");
  EXPECT_EQ(output.deliveries, (std::vector<std::uint32_t>{87}));
}

TEST(WriteRules, NoTextNoDelivery) {
  RecordingOutput output;
  CssWriter writer(output);
  writer.flush();
  EXPECT_TRUE(output.deliveries.empty());
}

TEST(WriteRules, OtherValuesAreNeverQuoted) {
  RecordingOutput output;
  CssWriter writer(output);
  writer.openRule("x {");
  writer.fontFamily("Times New Roman");
  writer.declaration(property::kTextDecoration, "underline ");
  writer.declaration(property::kColor, "#FF8000");
  writer.closeRule();
  writer.flush();
  EXPECT_EQ(output.text,
            "x {\r\n\tfont-family: 'Times New Roman';\r\n\ttext-decoration: underline ;\r\n\tcolor: "
            "#FF8000;\r\n}\r\n");
}

// A face name must not be able to leave its string: whatever could end it, or end an HTML
// style element around the text, is written as an escape.
TEST(WriteRules, FontFamiliesCannotLeaveTheirString) {
  struct Case {
    const char* face;
    const char* written;
  };
  const Case cases[] = {
      {"O'Brien", "'O\\27 Brien'"},
      {"x'; } body { color: red; } p {'", "'x\\27 ; } body { color: red; } p {\\27 '"},
      {"back\\slash", "'back\\5c slash'"},
      {"line\nbreak", "'line\\a break'"},
      {"cr\rlf", "'cr\\d lf'"},
      {"</style><script>", "'\\3c /style>\\3c script>'"},
      {"tab\there", "'tab\\9 here'"},
      {"\x1f\x7f", "'\\1f \\7f '"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"Caf\xe9 \xa9", "'Caf\xe9 \xa9'"},  // non-ASCII bytes of the code page stay
      {"''''''''''''''''''''''''''''''''",
       "'\\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 "
       "\\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 \\27 "
       "\\27 \\27 \\27 \\27 \\27 \\27 '"},  // the longest face, all escaped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    RecordingOutput output;
    CssWriter writer(output);
    writer.openRule("x {");
    writer.fontFamily(c.face);
    writer.closeRule();
    writer.flush();
    EXPECT_EQ(output.text, std::string("x {\r\n\tfont-family: ") + c.written + ";\r\n}\r\n");
  }
}

// Writes `count` rules of `bytes` bytes each: a selector of the length that makes the rule,
// with " {", one text-align declaration (20 bytes) and the closing (5 bytes), that long.
void writeRulesOf(CssWriter& writer, int count, std::size_t bytes) {
  const std::string opening = std::string(bytes - 25 - 2, 'n') + " {";
  for (int i = 0; i < count; ++i) {
    writer.openRule(opening);
    writer.declaration(property::kTextAlign, "left");
    writer.closeRule();
  }
}

// Rules of exactly 1000 bytes each: the writer delivers right after the sixth and the
// twelfth, never inside a rule, and the rest at the final flush.
TEST(WriteRules, DeliversAfterARuleThatReachesTheThreshold) {
  RecordingOutput output;
  CssWriter writer(output);
  writeRulesOf(writer, 13, 1000);
  EXPECT_EQ(output.deliveries, (std::vector<std::uint32_t>{6000, 6000}));
  EXPECT_EQ(writer.bufferedBytes(), 1000u);
  writer.flush();
  EXPECT_EQ(output.deliveries, (std::vector<std::uint32_t>{6000, 6000, 1000}));
  EXPECT_EQ(output.text.size(), 13000u);

  // One byte less per rule: the threshold is reached only by the seventh rule.
  RecordingOutput shorter;
  CssWriter second(shorter);
  writeRulesOf(second, 13, 999);
  EXPECT_EQ(shorter.deliveries, (std::vector<std::uint32_t>{6993}));
}

// A piece that does not fit into what is left of the buffer goes out after a delivery of
// what is there; one longer than the whole buffer is cut into full buffers.
TEST(WriteRules, PiecesThatDoNotFitAreDeliveredWhole) {
  RecordingOutput output;
  CssWriter writer(output);
  writeRulesOf(writer, 1, 5990);                   // 5990 buffered, below the threshold
  writer.openRule(std::string(2009, 'a') + " {");  // 2011 bytes: 2010 are left
  EXPECT_EQ(output.deliveries, (std::vector<std::uint32_t>{5990}));
  writer.declaration(property::kTextAlign, "left");
  writer.closeRule();
  EXPECT_EQ(writer.bufferedBytes(), 2036u);

  writer.openRule(std::string(19998, 'b') + " {");  // 20000 bytes
  EXPECT_EQ(output.deliveries, (std::vector<std::uint32_t>{5990, 2036, 8000, 8000}));
  EXPECT_EQ(writer.bufferedBytes(), 4000u);
  writer.declaration(property::kTextAlign, "left");
  writer.closeRule();
  writer.flush();
  EXPECT_EQ(output.deliveries, (std::vector<std::uint32_t>{5990, 2036, 8000, 8000, 4025}));
  EXPECT_EQ(output.text.substr(5990 + 2036, 19998), std::string(19998, 'b'));

  // A declaration does not fit into the last bytes either.
  RecordingOutput tight;
  CssWriter third(tight);
  third.openRule(std::string(7985, 'c') + " {");    // 7987 buffered: 13 left
  third.declaration(property::kTextAlign, "left");  // 20 bytes
  EXPECT_EQ(tight.deliveries, (std::vector<std::uint32_t>{7987}));
  EXPECT_EQ(third.bufferedBytes(), 20u);
}

}  // namespace
}  // namespace cssfilter
