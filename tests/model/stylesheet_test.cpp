// The object form of the style sheet: rules in the order added, and the destruction of
// everything it owns.
#include "model/stylesheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "model/declaration.h"
#include "model/model_factory.h"
#include "model/selector.h"
#include "rule_builder.h"

namespace cssfilter {
namespace {

using testing::factory;
using testing::makeRule;

// Checks that a Stylesheet keeps its rules in the order added, skips null ones and destroys what
// it owns in a fixed order. Rules are moved in through addRule and read back by index. For the
// destruction test, subclasses of Declaration and SimpleSelector append a tag to a shared log as
// they die, and the log is compared with the expected sequence.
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
  // The base reads tag first, because bases are initialised before members; only then is it moved
  // into tag_.
  TracedDeclaration(std::vector<std::string>& log, std::string tag)
      : Declaration(property::kColor, tag), log_(log), tag_(std::move(tag)) {}
  ~TracedDeclaration() override { log_.push_back(tag_); }

 private:
  // A reference to the test's log, which has to outlive the sheet and everything in it.
  std::vector<std::string>& log_;
  std::string tag_;
};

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
  std::vector<std::string> log;
  auto sheet = std::make_unique<Stylesheet>();
  for (const char* r : {"1", "2"}) {
    // The traced objects are pushed straight into the lists, since the factory would create its
    // own classes.
    auto selectors = factory().createSelectorList();
    selectors->push_back(std::make_unique<TracedSelector>(log, "p", std::string("s") + r + "a"));
    selectors->push_back(std::make_unique<TracedSelector>(log, "h1", std::string("s") + r + "b"));
    auto declarations = factory().createDeclarationList();
    declarations->push_back(std::make_unique<TracedDeclaration>(log, std::string("d") + r + "a"));
    declarations->push_back(std::make_unique<TracedDeclaration>(log, std::string("d") + r + "b"));
    sheet->addRule(factory().createRule(std::move(selectors), std::move(declarations)));
  }
  // Still empty after both rules were handed over: ownership has moved without destroying an
  // element.
  EXPECT_TRUE(log.empty());

  sheet.reset();
  // The reverse of construction throughout: last rule first, declarations before selectors, and
  // the last element of each list before the first.
  const std::vector<std::string> expected = {"d2b", "d2a", "s2b", "s2a", "d1b", "d1a", "s1b", "s1a"};
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace cssfilter
