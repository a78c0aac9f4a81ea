// The style-sheet model: declarations made by the factory, rules in a style sheet, the
// lookups by style name and the destruction of everything the style sheet owns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "model/declaration.h"
#include "model/model_factory.h"
#include "model/selector.h"
#include "model/stylesheet.h"

namespace cssfilter {
namespace {

// Follows the object model from creation to destruction. The one factory instance makes
// declarations, selectors and rules, and a Stylesheet takes over the finished rules. Texts are
// compared under different rules: the factory strips quotes, valueIs folds ASCII case, and equals
// wants identical bytes. The last test puts subclasses with logging destructors into the lists,
// which makes the order of destruction visible.
ModelFactory& factory() { return ModelFactory::instance(); }

// Holds a view, not a copy, so the text must live until makeRule returns; string literals do.
struct DeclarationSpec {
  PropertyId id;
  std::string_view value;
};

// A rule from selector texts and declarations, built the way the reader builds one.
std::unique_ptr<Rule> makeRule(std::initializer_list<std::string_view> selectors,
                               std::initializer_list<DeclarationSpec> declarations) {
  auto selectorList = factory().createSelectorList();
  for (auto text : selectors) selectorList->push_back(factory().selectorFromText(text));
  // With no declarations given, this list is empty but not null. The difference matters:
  // createRule drops the selectors too when a list is null, whereas makeRule({"h1"}, {}) keeps its
  // selector.
  auto declarationList = factory().createDeclarationList();
  for (const auto& d : declarations) declarationList->push_back(factory().createDeclaration(d.id, d.value));
  // Both lists are moved in, because the rule takes over their elements. They keep the order in
  // which they were pushed.
  return factory().createRule(std::move(selectorList), std::move(declarationList));
}

struct QuoteCase {
  std::string_view given;
  std::string_view stored;
};

// Each end may have either quote character, but both ends must have one, with nothing outside
// them. So "''x''" loses one character per side and becomes "'x'", while a trailing blank keeps
// the quotes in place.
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
    const auto d = factory().createDeclaration(property::kFontFamily, c.given);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->propertyId(), property::kFontFamily);
    EXPECT_EQ(d->value(), c.stored);
  }
}

TEST(CreateDeclaration, ChoosesTheClassByProperty) {
  struct ClassCase {
    PropertyId id;
    // A reference member, because std::type_info is not copyable.
    const std::type_info& type;
  };
  const ClassCase cases[] = {
      {property::kBackgroundColor, typeid(ColorDecl)},  {property::kColor, typeid(ColorDecl)},
      {property::kDisplay, typeid(DisplayDecl)},        {property::kNone, typeid(Declaration)},
      {property::kFontFamily, typeid(Declaration)},     {property::kBackground, typeid(Declaration)},
      {property::kBorderTopColor, typeid(Declaration)}, {property::kPadding, typeid(Declaration)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto d = factory().createDeclaration(c.id, "x");
    ASSERT_NE(d, nullptr);
    // Declaration has a virtual destructor, so typeid looks at the object itself and reports
    // ColorDecl or DisplayDecl rather than the static type.
    EXPECT_EQ(typeid(*d), c.type);
    EXPECT_EQ(d->propertyId(), c.id);
  }
}

TEST(Declaration, ValueIsFoldsOnlyAsciiLetters) {
  struct ValueIsCase {
    std::string_view value, text;
    bool same;
  };
  // Some pairs differ only in bit 0x20 without being ASCII letters: "@" is 0x40 and "`" 0x60, "["
  // is 0x5B and "{" 0x7B, and 0xC9 and 0xE9 are an accented letter in Windows-1252. A comparison
  // that just set that bit on both sides would take them for equal. Lengths must agree as well, so
  // "bol" does not match "bold".
  const ValueIsCase cases[] = {
      {"bold", "BOLD", true},  {"bold", "Bold", true},       {"Bold", "bold", true}, {"bold", "bold ", false},
      {"bold", "bol", false},  {"bold", "", false},          {"", "", true},         {"@", "`", false},
      {"[", "{", false},  // c | 0x20 is no fold
      {"\xC9", "\xE9", false}, {"x-large", "X-LARGE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " / " + std::string(c.text));
    // The declaration is constructed directly, without the factory, so the value under test is
    // exactly the one in the table.
    EXPECT_EQ(Declaration(property::kFontWeight, std::string(c.value)).valueIs(c.text), c.same);
  }
}

// Stricter than valueIs: "Bold" and "bold" are different here, and the same value under another
// property is different too.
TEST(Declaration, EqualsNeedsSamePropertyAndIdenticalBytes) {
  const Declaration bold(property::kFontWeight, "bold");
  EXPECT_TRUE(bold.equals(Declaration(property::kFontWeight, "bold")));
  EXPECT_TRUE(bold.equals(bold));
  EXPECT_FALSE(bold.equals(Declaration(property::kFontWeight, "Bold")));
  EXPECT_FALSE(bold.equals(Declaration(property::kFontWeight, "bold ")));
  EXPECT_FALSE(bold.equals(Declaration(property::kFontStyle, "bold")));
  // The class plays no part.
  EXPECT_TRUE(ColorDecl(property::kColor, "red").equals(Declaration(property::kColor, "red")));
}

// Stripping quotes belongs to createDeclaration, so set stores "'Arial'" with its quotes. The
// object also keeps the class it was created with, even though its property id is now another one.
TEST(Declaration, SetReplacesBothFieldsWithoutStripping) {
  auto d = factory().createDeclaration(property::kColor, "red");
  d->set(property::kFontFamily, "'Arial'");
  EXPECT_EQ(d->propertyId(), property::kFontFamily);
  EXPECT_EQ(d->value(), "'Arial'");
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

// A rule is created in both cases, but it takes nothing from the list that was present when the
// other is null.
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

// A null rule takes up no position: after five calls there are three rules, and "h2" is at index
// 1.
TEST(Stylesheet, KeepsRulesInTheOrderAddedAndIgnoresNull) {
  Stylesheet sheet;
  sheet.addRule(makeRule({"h1"}, {}));
  sheet.addRule(nullptr);
  sheet.addRule(makeRule({"h2"}, {}));
  sheet.addRule(nullptr);
  sheet.addRule(makeRule({"h3"}, {}));
  ASSERT_EQ(sheet.rules().size(), 3u);
  EXPECT_EQ(sheet.rules()[0]->selectors()[0]->text(), "h1");
  EXPECT_EQ(sheet.rules()[1]->selectors()[0]->text(), "h2");
  EXPECT_EQ(sheet.rules()[2]->selectors()[0]->text(), "h3");
}

// Destruction order is observable through declarations and selectors that log their
// own destruction.
class TracedDeclaration : public Declaration {
 public:
  // The base class is initialised before the members, so Declaration reads tag before tag_ moves
  // from it.
  TracedDeclaration(std::vector<std::string>& log, std::string tag)
      : Declaration(property::kColor, tag), log_(log), tag_(std::move(tag)) {}
  // The body runs before the members are destroyed, so tag_ can still be read here.
  ~TracedDeclaration() override { log_.push_back(tag_); }

 private:
  // Not owned: the log must outlive every object that writes to it.
  std::vector<std::string>& log_;
  std::string tag_;
};

// The tag is separate from the selector name, because both rules in the test use the names "p" and
// "h1" and the log has to tell them apart.
class TracedSelector : public SimpleSelector {
 public:
  TracedSelector(std::vector<std::string>& log, std::string name, std::string tag)
      : SimpleSelector(std::move(name)), log_(log), tag_(std::move(tag)) {}
  ~TracedSelector() override { log_.push_back(tag_); }

 private:
  std::vector<std::string>& log_;
  std::string tag_;
};

TEST(Stylesheet, DestroysEverythingOnceLastRuleFirst) {
  // Declared before the sheet and therefore destroyed after it, so the destructors have a live log
  // even if the test ends early.
  std::vector<std::string> log;
  auto sheet = std::make_unique<Stylesheet>();
  // Tags are made of s or d for selector or declaration, the rule's number and the position in its
  // list: "s1b" is the second selector of rule 1.
  for (const char* r : {"1", "2"}) {
    auto selectors = factory().createSelectorList();
    selectors->push_back(std::make_unique<TracedSelector>(log, "p", std::string("s") + r + "a"));
    selectors->push_back(std::make_unique<TracedSelector>(log, "h1", std::string("s") + r + "b"));
    auto declarations = factory().createDeclarationList();
    declarations->push_back(std::make_unique<TracedDeclaration>(log, std::string("d") + r + "a"));
    declarations->push_back(std::make_unique<TracedDeclaration>(log, std::string("d") + r + "b"));
    sheet->addRule(factory().createRule(std::move(selectors), std::move(declarations)));
  }
  // Moving the lists into a rule and the rule into the sheet must not destroy an element; a tag
  // here would mean that one was lost on the way.
  EXPECT_TRUE(log.empty());

  sheet.reset();
  // Rule 2 goes before rule 1. Within a rule the declarations go before the selectors, and each
  // list is emptied from the back. Comparing the whole vector also shows that none of the eight
  // objects is missing or destroyed twice.
  const std::vector<std::string> expected = {"d2b", "d2a", "s2b", "s2a", "d1b", "d1a", "s1b", "s1a"};
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace cssfilter
