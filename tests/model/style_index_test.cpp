// The style index: styles numbered by first appearance, found again under either hash.
#include "model/style_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/colliding_names.h"

namespace cssfilter::flat {
namespace {

TEST(StyleIndex, NumbersTextsByFirstAppearanceAndFindsThemAgain) {
  ImportArena memory;
  StyleIndex index(memory);
  index.reserve(4, StyleIndex::slotsFor(4, 1024));
  const std::vector<std::string> texts = {"h1", "p", "H1", "h1", "p", ""};
  const std::vector<StyleId> ids = {0, 1, 2, 0, 1, 3};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    bool rehashed = false;
    EXPECT_EQ(index.intern(texts[i], index.hash(texts[i]), rehashed), ids[i]);
    EXPECT_FALSE(rehashed);
  }
  EXPECT_EQ(index.size(), 4u);
  EXPECT_EQ(index[2].name, "H1");
}

// Texts that share one fast hash use up its budget of slots: the index takes SipHash once,
// says so, and every text stays one style.
TEST(StyleIndex, TextsThatShareAHashChangeItsHashOnceAndStayDistinct) {
  std::vector<std::string> names = testing::namesOfOneFastHash();
  for (int copy = 0; copy < 40; ++copy)
    for (unsigned variant = 0; variant < 256; ++variant)
      names.push_back(names[variant] + std::to_string(copy));
  ImportArena memory;
  StyleIndex index(memory);
  int changes = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      bool rehashed = false;
      ASSERT_EQ(index.intern(names[i], index.hash(names[i]), rehashed), static_cast<StyleId>(i));
      changes += rehashed;
    }
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(index.size(), names.size());
}

}  // namespace
}  // namespace cssfilter::flat
