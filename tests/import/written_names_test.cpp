// The set of written names: each name once, compared unit for unit, across the growths of
// its index.
#include "import/written_names.h"

#include <gtest/gtest.h>

#include <string>

namespace cssfilter {
namespace {

bool add(WrittenNames& names, std::u16string_view name) { return names.add(name, names.hashOf(name)); }

TEST(WrittenNames, EachNameIsAddedOnce) {
  WrittenNames names;
  // Names that share their first units, or differ only in case or length, are distinct;
  // the empty name (of a text that does not convert) is a name like any other.
  const std::u16string kDistinct[] = {u"\u00E9t\u00E9", u"\u00C9t\u00E9", u"\u00E9t\u00E9s", u"\u00E9t", u"",
                                      u"\u20AC"};
  for (const std::u16string& name : kDistinct) EXPECT_TRUE(add(names, name)) << name.size();
  for (const std::u16string& name : kDistinct) EXPECT_FALSE(add(names, name)) << name.size();
}

TEST(WrittenNames, NamesAreFoundAcrossGrowthsAndAfterClear) {
  WrittenNames names;
  const auto numbered = [](int i) {
    std::u16string name(1, u'\u00E9');
    name.append(static_cast<std::size_t>(i % 7), u'x');
    name.push_back(static_cast<char16_t>(0x100 + i));
    return name;
  };
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(add(names, numbered(i))) << i;
  for (int i = 0; i < 5000; ++i) ASSERT_FALSE(add(names, numbered(i))) << i;
  names.clear();
  EXPECT_TRUE(add(names, numbered(0)));
}

}  // namespace
}  // namespace cssfilter
