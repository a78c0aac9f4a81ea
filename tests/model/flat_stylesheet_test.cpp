// The flat style sheet: styles numbered by first appearance, the rules of each style, the
// last declaration of each property per rule, and the merge across rules.
#include "model/flat_stylesheet.h"
#include "model/colliding_names.h"
#include "support/sheet_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cssfilter::flat {
namespace {

// Rules written directly: each a list of selector texts and (property, value) pairs.
struct RuleText {
  std::vector<std::string_view> selectors;
  std::vector<std::pair<PropertyId, std::string_view>> declarations;
};

void build(Stylesheet& sheet, const std::vector<RuleText>& rules) {
  for (const RuleText& rule : rules) {
    sheet.beginRule();
    for (std::string_view s : rule.selectors) sheet.addSelector(s);
    for (const auto& [id, value] : rule.declarations) sheet.addDeclaration(id, value);
    sheet.endRule(true);
  }
  sheet.finish();
}

TEST(FlatStylesheet, StylesAreNumberedByFirstAppearanceAndFindTheirRulesOnce) {
  Stylesheet sheet;
  build(sheet, {{{"p", "h1", "p"}, {{property::kColor, "red"}}},
                {{"h1"}, {}},
                {{"P"}, {{property::kColor, "blue"}}},
                {{"p"}, {{property::kFontSize, "12pt"}}}});
  ASSERT_EQ(sheet.styleCount(), 3u);
  EXPECT_EQ(sheet.styleName(0), "p");
  EXPECT_EQ(sheet.styleName(1), "h1");
  EXPECT_EQ(sheet.styleName(2), "P");  // letter case matters
  EXPECT_EQ(testing::styleNamed(sheet, "h1"), 1u);
  EXPECT_EQ(testing::styleNamed(sheet, "div"), std::nullopt);
  // A rule naming p twice lists it once, and counts once for it.
  EXPECT_EQ(std::vector<std::uint32_t>(sheet.rulesOf(0).begin(), sheet.rulesOf(0).end()),
            (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(std::vector<std::uint32_t>(sheet.rulesOf(1).begin(), sheet.rulesOf(1).end()),
            (std::vector<std::uint32_t>{0, 1}));
  ASSERT_EQ(sheet.selectorsOf(sheet.rules()[0]).size(), 2u);
  EXPECT_EQ(sheet.selectorsOf(sheet.rules()[0])[1].style, 1u);
}

TEST(FlatStylesheet, TextsThatShareAHashAreDistinctStylesFoundAgain) {
  // Their lookups pass the fast hash's budget early on, and the index changes its hash
  // with selectors hashed ahead: every text must still be one style, found again.
  const std::vector<std::string> names = testing::namesOfOneFastHash();
  Stylesheet sheet;
  for (int pass = 0; pass < 2; ++pass) {
    sheet.beginRule();
    for (const std::string& name : names) sheet.addSelector(name);
    sheet.addDeclaration(pass == 0 ? property::kColor : property::kFontSize, "1pt");
    sheet.endRule(true);
  }
  sheet.finish();
  ASSERT_EQ(sheet.styleCount(), names.size());
  MatchedStyle merged;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(testing::styleNamed(sheet, names[i]), static_cast<StyleId>(i));
    sheet.matchedStyle(static_cast<StyleId>(i), merged);
    EXPECT_EQ(merged.declaredCount, 2u);  // both passes reached the style
  }
}

TEST(FlatStylesheet, TheMergeTakesTheLastDeclarationOfEachPropertyInDocumentOrder) {
  Stylesheet sheet;
  build(sheet,
        {{{"a"}, {{property::kColor, "red"}, {property::kMarginTop, "1pt"}, {property::kColor, "green"}}},
         {{"b", "a"}, {{property::kMarginTop, "2pt"}}},
         {{"a"}, {}},
         {{"b"}, {{property::kColor, "blue"}}}});
  MatchedStyle merged;
  sheet.matchedStyle(0, merged);
  EXPECT_TRUE(merged.hasDeclarations);
  ASSERT_NE(merged[property::kColor], nullptr);
  EXPECT_EQ(merged[property::kColor]->value(), "green");
  EXPECT_EQ(merged[property::kMarginTop]->value(), "2pt");
  EXPECT_EQ(merged[property::kFontSize], nullptr);
  // The first rule keeps one declaration of color, the green one.
  EXPECT_EQ(testing::matchingDeclarations(sheet, 0).size(), 3u);

  // The same object merged again for another style holds only that style's values.
  sheet.matchedStyle(1, merged);
  EXPECT_EQ(merged[property::kColor]->value(), "blue");
  EXPECT_EQ(merged[property::kMarginTop]->value(), "2pt");

  Stylesheet empty;
  build(empty, {{{"x"}, {}}});
  MatchedStyle nothingMerged;
  empty.matchedStyle(0, nothingMerged);
  EXPECT_FALSE(nothingMerged.hasDeclarations);
}

TEST(FlatStylesheet, LaterDeclarationsWinWithinAndAcrossRulesAndNamesKeepTheirCase) {
  Stylesheet sheet;
  build(sheet, {{{"p"}, {{property::kColor, "red"}, {property::kMarginTop, "1pt"}}},
                {{"h1"}, {{property::kColor, "green"}}},
                {{"p"}, {{property::kColor, "blue"}, {property::kFontSize, "10pt"}}},
                {{"div"}, {{property::kMarginTop, "5pt"}, {property::kMarginTop, "6pt"}}},
                {{"P"}, {{property::kColor, "white"}}}});
  const auto merged = [&](std::string_view name) {
    MatchedStyle style;
    sheet.matchedStyle(*testing::styleNamed(sheet, name), style);
    return style;
  };
  const MatchedStyle p = merged("p");
  EXPECT_EQ(p.declaredCount, 3u);
  EXPECT_EQ(p[property::kColor]->value(), "blue");
  EXPECT_EQ(p[property::kFontSize]->value(), "10pt");
  EXPECT_EQ(p[property::kMarginTop]->value(), "1pt");
  EXPECT_EQ(merged("div")[property::kMarginTop]->value(), "6pt");
  EXPECT_EQ(merged("h1")[property::kColor]->value(), "green");
  EXPECT_EQ(merged("P")[property::kColor]->value(), "white");

  // Every declaration of the style's rules, in document order, borrowed from the sheet.
  const auto declarations = testing::matchingDeclarations(sheet, *testing::styleNamed(sheet, "p"));
  ASSERT_EQ(declarations.size(), 4u);
  EXPECT_EQ(declarations[0], &sheet.declarationsOf(sheet.rules()[0])[0]);
  EXPECT_EQ(declarations[2], &sheet.declarationsOf(sheet.rules()[2])[0]);
}

TEST(FlatStylesheet, KeywordsAreResolvedOnceAndComposedValuesAreKept) {
  Stylesheet sheet;
  std::string composed = "bold";
  build(sheet, {{{"p"}, {{property::kFontWeight, composed}, {property::kFontStyle, "Italic"}}}});
  composed = "xxxx";  // the sheet kept its own copy of a value outside its text
  const auto declarations = sheet.declarationsOf(sheet.rules()[0]);
  ASSERT_EQ(declarations.size(), 2u);
  EXPECT_EQ(declarations[0].value(), "bold");
  EXPECT_EQ(declarations[0].keyword(), value::kBold);
  EXPECT_EQ(declarations[1].keyword(), value::kUnknown);  // keywords match exactly
}

TEST(FlatStylesheet, ADroppedRuleLeavesNoSelectorsOrDeclarations) {
  Stylesheet sheet;
  sheet.beginRule();
  sheet.addSelector("p");
  sheet.addDeclaration(property::kColor, "red");
  sheet.endRule(false);
  sheet.finish();
  EXPECT_TRUE(sheet.rules().empty());
  EXPECT_TRUE(sheet.rulesOf(0).empty());

  // The next rule lists the dropped rule's text as its own.
  Stylesheet again;
  again.beginRule();
  again.addSelector("p");
  again.addDeclaration(property::kMarginTop, "1pt");
  again.endRule(false);
  again.beginRule();
  again.addSelector("p");
  again.addDeclaration(property::kColor, "red");
  again.endRule(true);
  again.finish();
  ASSERT_EQ(again.rules().size(), 1u);
  EXPECT_EQ(again.selectorsOf(again.rules()[0]).size(), 1u);
  EXPECT_EQ(again.rulesOf(0).size(), 1u);
  EXPECT_EQ(again.rules()[0].firstDeclaration, 0u) << "the dropped rule's declaration left no trace";
  ASSERT_EQ(again.declarationsOf(again.rules()[0]).size(), 1u);
  EXPECT_EQ(again.declarationsOf(again.rules()[0])[0].value(), "red");
}

// Declarations are kept in chunks; a rule's stay together in one, and a rule is folded
// into the one before only within a chunk.
TEST(FlatStylesheet, RulesKeepTheirDeclarationsAcrossChunks) {
  constexpr std::uint32_t kChunk = DeclarationStore::kChunkDeclarations;
  static_assert(kChunk % 3 != 0, "some rule of three declarations meets the end of a chunk");
  const std::uint32_t rules = kChunk / 3 + 2;
  // Each a letter and the number, appended: GCC 12 warns (-Wrestrict) of the inlined
  // insert that "s" + std::to_string(i) makes.
  const auto numbered = [](char letter, std::uint32_t i) {
    return std::string(1, letter) += std::to_string(i);
  };
  std::vector<std::string> names, colours;
  for (std::uint32_t i = 0; i < rules; ++i) {
    names.push_back(numbered('s', i));
    colours.push_back(numbered('c', i));
  }
  Stylesheet sheet;
  for (std::uint32_t i = 0; i < rules; ++i) {
    sheet.beginRule();
    sheet.addSelector(names[i]);
    sheet.addDeclaration(property::kColor, "first");
    sheet.addDeclaration(property::kMarginTop, "1pt");
    sheet.addDeclaration(property::kFontSize, "9pt");
    sheet.addDeclaration(property::kColor, colours[i]);  // after a move too, in place
    sheet.endRule(true);
  }
  // Up to the last position of the chunk holding the rules' last declaration, then p, then
  // p again, which begins the next chunk and so is not folded into the first p.
  const std::uint32_t used = sheet.rules().back().firstDeclaration + 3;
  std::vector<std::string> fillers;
  for (std::uint32_t i = used; i % kChunk != kChunk - 1; ++i) fillers.push_back(numbered('f', i));
  for (const std::string& filler : fillers) {
    sheet.beginRule();
    sheet.addSelector(filler);
    sheet.addDeclaration(property::kColor, "gray");
    sheet.endRule(true);
  }
  for (const char* size : {"10pt", "11pt"}) {
    sheet.beginRule();
    sheet.addSelector("p");
    sheet.addDeclaration(property::kFontSize, size);
    if (size[1] == '1') sheet.addDeclaration(property::kColor, "blue");
    sheet.endRule(true);
  }
  sheet.finish();

  for (std::uint32_t i = 0; i < rules; ++i) {
    const auto declarations = sheet.declarationsOf(sheet.rules()[i]);
    ASSERT_EQ(declarations.size(), 3u) << names[i];
    EXPECT_EQ(declarations[0].property(), property::kColor) << names[i];
    EXPECT_EQ(declarations[0].value(), colours[i]) << names[i];
    EXPECT_EQ(declarations[2].value(), "9pt") << names[i];
  }
  const StyleId p = *testing::styleNamed(sheet, "p");
  EXPECT_EQ(sheet.rulesOf(p).size(), 2u);
  MatchedStyle merged;
  sheet.matchedStyle(p, merged);
  EXPECT_EQ(merged[property::kFontSize]->value(), "11pt");
  EXPECT_EQ(merged[property::kColor]->value(), "blue");
}

TEST(FlatStylesheet, ARuleWithTheSelectorsOfTheRuleBeforeIsFoldedIntoIt) {
  Stylesheet sheet;
  sheet.beginRule();
  sheet.addSelector("p");
  sheet.addDeclaration(property::kColor, "red");
  sheet.addDeclaration(property::kMarginTop, "1pt");
  sheet.endRule(true);
  sheet.beginRule();  // dropped: the next rule still follows the first
  sheet.addSelector("q");
  sheet.addDeclaration(property::kColor, "green");
  sheet.endRule(false);
  sheet.beginRule();
  sheet.addSelector("p");
  sheet.addDeclaration(property::kFontSize, "9pt");
  sheet.addDeclaration(property::kColor, "blue");
  sheet.endRule(true);
  for (int i = 0; i < 2; ++i) {  // a text repeated in its group is listed once, and folds
    sheet.beginRule();
    sheet.addSelector("x");
    sheet.addSelector("x");
    sheet.addDeclaration(property::kColor, i == 0 ? "red" : "blue");
    sheet.endRule(true);
  }
  sheet.finish();

  ASSERT_EQ(sheet.rules().size(), 2u);
  std::vector<std::pair<PropertyId, std::string_view>> first;
  for (const Declaration& d : sheet.declarationsOf(sheet.rules()[0]))
    first.emplace_back(d.property(), d.value());
  EXPECT_EQ(first,
            (std::vector<std::pair<PropertyId, std::string_view>>{
                {property::kColor, "blue"}, {property::kMarginTop, "1pt"}, {property::kFontSize, "9pt"}}));
  EXPECT_EQ(sheet.selectorsOf(sheet.rules()[1]).size(), 1u);
  const StyleId x = *testing::styleNamed(sheet, "x");
  EXPECT_EQ(sheet.rulesOf(x).size(), 1u);
  MatchedStyle merged;
  sheet.matchedStyle(x, merged);
  EXPECT_EQ(merged[property::kColor]->value(), "blue");
  EXPECT_EQ(merged.declaredCount, 1u);
}

struct MatchCase {
  std::string_view name;
  std::string_view colour;  // empty: no rule matches
};

// A style name matches a rule when some selector's text is exactly the name.
TEST(RuleMatching, ExactTextOfAnySelectorInTheGroup) {
  Stylesheet sheet;
  const auto colourRule = [&](std::initializer_list<std::string_view> selectors, std::string_view colour) {
    sheet.beginRule();
    for (std::string_view s : selectors) sheet.addSelector(s);
    sheet.addDeclaration(property::kColor, colour);
    sheet.endRule(true);
  };
  colourRule({"h1", "h2"}, "red");
  colourRule({".note"}, "green");
  colourRule({"*"}, "blue");
  colourRule({"P"}, "white");
  colourRule({"div#x.y"}, "gray");
  sheet.finish();
  const MatchCase cases[] = {
      {"h1", "red"},       {"h2", "red"}, {"h3", ""}, {".note", "green"}, {"note", ""},
      {"p.note", ""},      {"*", "blue"}, {"p", ""},  {"P", "white"},     {"h1 ", ""},
      {"div#x.y", "gray"}, {"div#x", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto style = testing::styleNamed(sheet, c.name);
    ASSERT_EQ(style.has_value(), !c.colour.empty());
    if (!style) continue;
    MatchedStyle matched;
    sheet.matchedStyle(*style, matched);
    ASSERT_NE(matched[property::kColor], nullptr);
    EXPECT_EQ(matched[property::kColor]->value(), c.colour);
  }
}

}  // namespace
}  // namespace cssfilter::flat
