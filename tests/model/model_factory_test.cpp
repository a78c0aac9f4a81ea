// The model factory: declarations with their quotes stripped and their class chosen by
// property, and rules taking the elements of their lists.
#include "model/model_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "model/declaration.h"
#include "model/selector.h"
#include "model/stylesheet.h"
#include "rule_builder.h"

namespace cssfilter {
namespace {

using testing::factory;
using testing::makeRule;

// Checks what the factory hands out: the stored value and dynamic class of a new declaration, and
// the rule built from a selector list and a declaration list. The first two tests walk a table of
// cases and put the input into the failure message through SCOPED_TRACE. The rule tests either go
// through makeRule or hand the lists to createRule themselves, so that one of them can be null.
struct QuoteCase {
  std::string_view given;
  std::string_view stored;
};

// Stripping needs a quote character of either kind at both ends. A lone quote character is first
// and last at once, and it gives the empty string.
const QuoteCase kQuotes[] = {
    {"'Times New Roman'", "Times New Roman"},
    {"\"Times New Roman'", "Times New Roman"},  // the two quotes need not match
    {"'Arial\"", "Arial"},
    {"\"", ""},  // a single quote character
    {"'", ""},
    {"''", ""},
    {"", ""},
    {"''x''", "'x'"},          // one pair only
    {"\"a\"b\"", "a\"b"},      // inner quotes stay
    {"'Arial", "'Arial"},      // no closing quote
    {"Arial'", "Arial'"},      // no opening quote
    {" 'Arial'", " 'Arial'"},  // a blank before the quote
    {"'Arial' ", "'Arial' "},
    {"Bold  ITALIC 1.50pt", "Bold  ITALIC 1.50pt"},  // case, blanks and numbers untouched
};

TEST(CreateDeclaration, StripsOnePairOfEnclosingQuotes) {
  for (const auto& c : kQuotes) {
    SCOPED_TRACE(std::string(c.given));
    const auto declaration = factory().createDeclaration(property::kFontFamily, c.given);
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->propertyId(), property::kFontFamily);
    EXPECT_EQ(declaration->value(), c.stored);
  }
}

TEST(CreateDeclaration, ChoosesTheClassByProperty) {
  struct ClassCase {
    PropertyId id;
    // A reference, since std::type_info cannot be copied; the objects that typeid yields live
    // until the program ends.
    const std::type_info& type;
  };
  // The class follows the exact property id: kColor gives a ColorDecl, while kBackground and
  // kBorderTopColor give a plain Declaration.
  const ClassCase cases[] = {
      {property::kBackgroundColor, typeid(ColorDecl)},  {property::kColor, typeid(ColorDecl)},
      {property::kDisplay, typeid(DisplayDecl)},        {property::kNone, typeid(Declaration)},
      {property::kFontFamily, typeid(Declaration)},     {property::kBackground, typeid(Declaration)},
      {property::kBorderTopColor, typeid(Declaration)}, {property::kPadding, typeid(Declaration)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto declaration = factory().createDeclaration(c.id, "x");
    ASSERT_NE(declaration, nullptr);
    const Declaration& made = *declaration;
    // Comparing typeid demands the exact class; a dynamic_cast would also accept a class derived
    // from it.
    EXPECT_EQ(typeid(made), c.type);
    EXPECT_EQ(declaration->propertyId(), c.id);
  }
}

TEST(CreateRule, TakesTheListElementsInOrder) {
  const auto rule = makeRule({"h1", "p.note"}, {{property::kColor, "red"}, {property::kMarginTop, "1em"}});
  ASSERT_EQ(rule->selectors().size(), 2u);
  EXPECT_EQ(rule->selectors()[0]->text(), "h1");
  EXPECT_EQ(rule->selectors()[1]->text(), "p.note");
  ASSERT_EQ(rule->declarations().size(), 2u);
  EXPECT_EQ(rule->declarations()[0]->propertyId(), property::kColor);
  EXPECT_EQ(rule->declarations()[1]->propertyId(), property::kMarginTop);
}

// One null list on either side empties the whole rule: the elements of the list that was passed do
// not show up in it. The rule object itself is still created.
TEST(CreateRule, AMissingListGivesAnEmptyRule) {
  auto selectors = factory().createSelectorList();
  selectors->push_back(factory().selectorFromText("p"));
  const auto noDeclarations = factory().createRule(std::move(selectors), nullptr);
  EXPECT_TRUE(noDeclarations->selectors().empty());
  EXPECT_TRUE(noDeclarations->declarations().empty());

  auto declarations = factory().createDeclarationList();
  declarations->push_back(factory().createDeclaration(property::kColor, "red"));
  const auto noSelectors = factory().createRule(nullptr, std::move(declarations));
  EXPECT_TRUE(noSelectors->selectors().empty());
  EXPECT_TRUE(noSelectors->declarations().empty());
}

}  // namespace
}  // namespace cssfilter
