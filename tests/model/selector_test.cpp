// Selectors: classification of a selector text and equality by text.
#include "model/selector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "model/model_factory.h"

namespace cssfilter {
namespace {

using namespace std::literals;

// Covers both ways to a selector object: selectorFromText splits a text and chooses the class, and
// the create functions compose the text from its parts. Either way the object must report the full
// text, and equality depends on that text alone, whatever the kind. The classification table gives
// the expected kind and parts for each text.
ModelFactory& factory() { return ModelFactory::instance(); }

struct ClassifyCase {
  std::string_view text;
  SelectorKind kind;
  std::string_view element;  // the element part (the whole name of a simple selector)
  // Compared for Dot and Hash selectors only; the other kinds leave it empty.
  std::string_view detail;   // class name or id
};

// A full stop anywhere wins over a "#", even one that comes earlier: "div#x.y" splits into "div#x"
// and "y". Without a full stop the first "#" splits the text. A wildcard has to be the whole text,
// so "**" is Simple and "*.x" is Dot.
const ClassifyCase kClassify[] = {
    {"p", SelectorKind::Simple, "p", ""},
    {".note", SelectorKind::Dot, "", "note"},
    {"p.note", SelectorKind::Dot, "p", "note"},
    {"#main", SelectorKind::Hash, "", "main"},
    {"div#x", SelectorKind::Hash, "div", "x"},
    {"*", SelectorKind::Wildcard, "*", ""},
    {"div#x.y", SelectorKind::Dot, "div#x", "y"},  // the full stop is looked for first
    {"a.b#c", SelectorKind::Dot, "a", "b#c"},
    {"a.b.c", SelectorKind::Dot, "a", "b.c"},  // split at the first full stop
    {"a#b#c", SelectorKind::Hash, "a", "b#c"},
    {"p.", SelectorKind::Dot, "p", ""},
    {".", SelectorKind::Dot, "", ""},
    {"#", SelectorKind::Hash, "", ""},
    {"*.x", SelectorKind::Dot, "*", "x"},
    {"**", SelectorKind::Simple, "**", ""},
    {"a:hover", SelectorKind::Simple, "a:hover", ""},
    {"", SelectorKind::Simple, "", ""},
    {"P", SelectorKind::Simple, "P", ""},
};

TEST(SelectorFromText, ClassifiesAndKeepsTheText) {
  for (const auto& c : kClassify) {
    SCOPED_TRACE(std::string(c.text));
    const auto selector = factory().selectorFromText(c.text);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->kind(), c.kind);
    EXPECT_EQ(selector->text(), c.text);
    // The cast must succeed for every kind, so callers can read the element part through
    // SimpleSelector::name() without knowing the class.
    const auto* simple = dynamic_cast<const SimpleSelector*>(selector.get());
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->name(), c.element);
    if (const auto* dot = dynamic_cast<const DotSelector*>(simple)) {
      EXPECT_EQ(dot->className(), c.detail);
    }
    if (const auto* hash = dynamic_cast<const HashSelector*>(simple)) {
      EXPECT_EQ(hash->id(), c.detail);
    }
  }
}

// The separator is written even when both parts are empty, which gives "." for a dot selector.
TEST(SelectorFactory, ComposesTheFullText) {
  EXPECT_EQ(factory().createDotSelector("p", "note")->text(), "p.note");
  EXPECT_EQ(factory().createDotSelector("", "")->text(), ".");
  EXPECT_EQ(factory().createHashSelector("div", "x")->text(), "div#x");
  EXPECT_EQ(factory().createHashSelector("", "main")->text(), "#main");
  EXPECT_EQ(factory().createWildcardSelector()->text(), "*");
  EXPECT_EQ(factory().createSimpleSelector("")->text(), "");
}

TEST(SelectorEquals, ComparesTextOnly) {
  const auto dot = factory().createDotSelector("p", "note");
  // equals takes a plain pointer and the argument is a temporary, which lives until the end of the
  // full expression.
  EXPECT_TRUE(dot->equals(factory().createSimpleSelector("p.note").get()));  // kinds differ
  EXPECT_TRUE(factory().createSimpleSelector("p.note")->equals(dot.get()));
  EXPECT_TRUE(factory().createWildcardSelector()->equals(factory().createSimpleSelector("*").get()));
  EXPECT_TRUE(factory().createHashSelector("", "x")->equals(factory().selectorFromText("#x").get()));
  EXPECT_FALSE(dot->equals(factory().createDotSelector("P", "note").get()));
  EXPECT_FALSE(dot->equals(factory().createDotSelector("p", "note ").get()));
  EXPECT_FALSE(dot->equals(factory().createDotSelector("p", "not").get()));
  // The sv suffix keeps the literal's full length, so the second text has two characters, the last
  // of them zero. As a plain C string it would end at the zero and equal "a".
  EXPECT_FALSE(factory().createSimpleSelector("a"sv)->equals(factory().createSimpleSelector("a\0"sv).get()));
  // Comparing with null is allowed and gives false.
  EXPECT_FALSE(dot->equals(nullptr));
  EXPECT_FALSE(factory().createWildcardSelector()->equals(nullptr));
}

}  // namespace
}  // namespace cssfilter
