// Imports large enough that the style sheet's arrays take a page mapping, which each call
// gives back to the page cache and a later call takes again as the earlier one left it:
// nothing of the earlier text may reach the later call's document, on one thread or on
// sixteen at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "platform/global_memory.h"
#include "platform/page_memory.h"
#include "support/host_document.h"
#include "support/threads.h"

namespace cssfilter {
namespace {

using testing::Bytes;

// `rules` rules whose selectors, values and faces all carry `letter`; 6,000 of them (about
// 600 KB) take a mapping of about 2 MB for the arrays, which 8,000 of them leave in the
// cache for the next call of the two.
std::string sheetOf(char letter, int rules) {
  std::string css;
  for (int i = 0; i < rules; ++i) {
    const std::string n = letter + std::to_string(i);
    css += "." + n + ", h1." + n + " { margin-left: " + std::to_string(i % 50) + "pt; font-family: '" + n +
           "', serif; color: #" + std::string(6, letter == 'a' ? 'a' : '1') + "; padding: 1pt 2pt }\n";
  }
  return css;
}

Bytes importOf(const std::string& css) {
  HGLOBAL block = nullptr;
  const FilterError code = QZ_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr);
  EXPECT_EQ(code, FILTER_OK);
  if (code != FILTER_OK) return {};
  Bytes document = testing::globalBlockContents(block);
  platform::globalFree(block);
  return document;
}

// The later text is the shorter, so that the earlier one's data lie beyond what it fills.
struct Texts {
  std::string earlier = sheetOf('a', 8000), later = sheetOf('b', 6000);
  Bytes earlierAlone, laterAlone;  // each imported on fresh pages
  Texts() {
    platform::dropCachedPages();
    earlierAlone = importOf(earlier);
    platform::dropCachedPages();
    laterAlone = importOf(later);
    platform::dropCachedPages();
  }
};

TEST(ReusedMemory, ALaterImportShowsNothingOfAnEarlierOne) {
  const Texts texts;
  ASSERT_FALSE(texts.laterAlone.empty());
  ASSERT_NE(texts.earlierAlone, texts.laterAlone);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(importOf(texts.earlier), texts.earlierAlone);
    EXPECT_EQ(importOf(texts.later), texts.laterAlone);
  }
  platform::dropCachedPages();
}

TEST(Concurrency, SixteenThreadsTakingEachOthersPages) {
  const Texts texts;
  constexpr int kThreads = 16, kCalls = 6;
  std::atomic<int> mismatches{0};
  testing::onThreadsAtOnce(kThreads, [&](int t) {
    for (int i = 0; i < kCalls; ++i) {
      const bool earlier = (i + t) % 2 == 0;
      if (importOf(earlier ? texts.earlier : texts.later) !=
          (earlier ? texts.earlierAlone : texts.laterAlone))
        ++mismatches;
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
  platform::dropCachedPages();
}

}  // namespace
}  // namespace cssfilter
