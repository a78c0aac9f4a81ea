// The CSS text writer: exact text pieces, quoting of font families, and where it flushes.
#include "export/write_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/model_factory.h"

namespace cssfilter {
namespace {

// Collects the text and notes, for every flush the writer asks for, how much text was
// written by then.
class RecordingSink : public TextSink {
 public:
  void append(std::string_view piece) override {
    text += piece;
    buffered += static_cast<std::uint32_t>(piece.size());
  }
  std::uint32_t bufferedBytes() const override { return buffered; }
  void flush() override {
    flushedAt.push_back(text.size());
    buffered = 0;
  }

  std::string text;
  std::uint32_t buffered = 0;
  std::vector<std::size_t> flushedAt;
};

void addRule(Stylesheet& stylesheet, std::string_view selector,
             std::initializer_list<std::pair<PropertyId, std::string_view>> declarations) {
  const ModelFactory& factory = ModelFactory::instance();
  auto selectors = factory.createSelectorList();
  selectors->push_back(factory.createSimpleSelector(selector));
  auto list = factory.createDeclarationList();
  for (const auto& [id, value] : declarations) list->push_back(factory.createDeclaration(id, value));
  stylesheet.addRule(factory.createRule(std::move(selectors), std::move(list)));
}

std::string written(const Stylesheet& stylesheet) {
  RecordingSink sink;
  writeRules(stylesheet, sink);
  return sink.text;
}

TEST(WriteRules, ExactTextOfRules) {
  Stylesheet stylesheet;
  addRule(stylesheet, "Heading_1", {{property::kFontFamily, "Arial"}, {property::kFontSize, "16pt"}});
  addRule(stylesheet, "p", {{property::kTextAlign, "left"}});
  EXPECT_EQ(written(stylesheet),
            "Heading_1 {\r\n\tfont-family: 'Arial';\r\n\tfont-size: 16pt;\r\n}\r\n"
            "p {\r\n\ttext-align: left;\r\n}\r\n");
}

TEST(WriteRules, NoRulesNoTextNoFlush) {
  Stylesheet stylesheet;
  RecordingSink sink;
  writeRules(stylesheet, sink);
  EXPECT_EQ(sink.text, "");
  EXPECT_TRUE(sink.flushedAt.empty());
}

TEST(WriteRules, OnlyFontFamiliesAreQuoted) {
  Stylesheet stylesheet;
  addRule(stylesheet, "x",
          {{property::kFontFamily, "Times New Roman"},
           {property::kTextDecoration, "underline "},
           {property::kColor, "#FF8000"}});
  EXPECT_EQ(written(stylesheet),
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
      {"x'; } body { color: red; } p { font-family: 'y",
       "'x\\27 ; } body { color: red; } p { font-family: \\27 y'"},
      {"back\\slash", "'back\\5c slash'"},
      {"line\nbreak", "'line\\a break'"},
      {"cr\rlf", "'cr\\d lf'"},
      {"</style><script>", "'\\3c /style>\\3c script>'"},
      {"tab\there", "'tab\\9 here'"},
      {"\x1f\x7f", "'\\1f \\7f '"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"Caf\xe9 \xa9", "'Caf\xe9 \xa9'"},  // non-ASCII bytes of the code page stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Stylesheet stylesheet;
    addRule(stylesheet, "x", {{property::kFontFamily, c.face}});
    EXPECT_EQ(written(stylesheet), std::string("x {\r\n\tfont-family: ") + c.written + ";\r\n}\r\n");
  }
}

// Rules of exactly 1000 bytes each: the writer flushes right after the sixth and the
// twelfth, never inside a rule, and leaves the rest to the caller's final flush.
TEST(WriteRules, FlushesAfterARuleThatReachesTheThreshold) {
  // "NAME {" + "\r\n\ttext-align: left;" (20) + "\r\n}\r\n" (5): a 973-byte name.
  const std::string name(973, 'n');
  Stylesheet stylesheet;
  for (int i = 0; i < 13; ++i) addRule(stylesheet, name, {{property::kTextAlign, "left"}});
  RecordingSink sink;
  writeRules(stylesheet, sink);
  ASSERT_EQ(sink.text.size(), 13000u);
  EXPECT_EQ(sink.flushedAt, (std::vector<std::size_t>{6000, 12000}));
  EXPECT_EQ(sink.buffered, 1000u);

  // One byte less per rule: the threshold is reached only by the seventh rule.
  Stylesheet shorter;
  for (int i = 0; i < 13; ++i) addRule(shorter, std::string(972, 'n'), {{property::kTextAlign, "left"}});
  RecordingSink second;
  writeRules(shorter, second);
  EXPECT_EQ(second.flushedAt, (std::vector<std::size_t>{6993}));
}

}  // namespace
}  // namespace cssfilter
