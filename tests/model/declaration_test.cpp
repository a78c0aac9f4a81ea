// Declarations: the folded value comparison, equality and replacement.
#include "model/declaration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "model/model_factory.h"
#include "model/selector.h"
#include "model/stylesheet.h"
#include "rule_builder.h"

namespace cssfilter {
namespace {

using testing::factory;
using testing::makeRule;

// The comparison ignores case for A to Z only. Each of the pairs @ and `, [ and {, and the bytes
// C9 and E9 differs by just 0x20, as a letter's two cases do, yet must stay different. Length
// counts too: a trailing space or a missing last letter makes the values unequal.
TEST(Declaration, ValueIsFoldsOnlyAsciiLetters) {
  struct ValueIsCase {
    std::string_view value, text;
    bool same;
  };
  const ValueIsCase cases[] = {
      {"bold", "BOLD", true},  {"bold", "Bold", true},       {"Bold", "bold", true}, {"bold", "bold ", false},
      {"bold", "bol", false},  {"bold", "", false},          {"", "", true},         {"@", "`", false},
      {"[", "{", false},  // c | 0x20 is no fold
      {"\xC9", "\xE9", false}, {"x-large", "X-LARGE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " / " + std::string(c.text));
    EXPECT_EQ(Declaration(property::kFontWeight, std::string(c.value)).valueIs(c.text), c.same);
  }
}

// Unlike valueIs, equals does not fold case: "Bold" and "bold" are different values here. The
// property must match as well, so the same text under another property is not equal.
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

// The object is created for one property and then given another, so the id must change along with
// the value. The quotes around Arial have to come back unchanged.
TEST(Declaration, SetReplacesBothFieldsWithoutStripping) {
  auto declaration = factory().createDeclaration(property::kColor, "red");
  declaration->set(property::kFontFamily, "'Arial'");
  EXPECT_EQ(declaration->propertyId(), property::kFontFamily);
  EXPECT_EQ(declaration->value(), "'Arial'");
}

}  // namespace
}  // namespace cssfilter
