// The page cache: a mapping given back is handed out again, as its last user left it, for
// a request it holds without wasting half of itself; the cache keeps no more mappings and
// bytes than its bounds; growing pages keep their bytes; natively a large mapping starts
// at a large page.
#include "platform/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace cssfilter::platform {
namespace {

struct Mapping {
  unsigned char* data = nullptr;
  std::size_t bytes = 0;
};

// A mapping of at least `bytes` bytes whose middle and last bytes are checked for `mark`
// (a cached mapping holds what its last user wrote there, a fresh one zeros) and then set
// to it. (The cache keeps a mapping's length in its first bytes.)
Mapping take(std::size_t bytes, unsigned char mark, bool& marked) {
  Mapping m;
  m.data = static_cast<unsigned char*>(takePages(bytes, m.bytes));
  EXPECT_NE(m.data, nullptr);
  EXPECT_GE(m.bytes, bytes);
  marked = m.data != nullptr && m.data[m.bytes / 2] == mark && m.data[m.bytes - 1] == mark;
  if (m.data != nullptr) m.data[m.bytes / 2] = m.data[m.bytes - 1] = mark;
  return m;
}

class PageMemory : public ::testing::Test {
 protected:
  void SetUp() override { dropCachedPages(); }
  void TearDown() override { dropCachedPages(); }
};

TEST_F(PageMemory, AGivenBackMappingIsTakenAgainWhereItFits) {
  bool marked = false;
  Mapping first = take(1024 * 1024, 'a', marked);
  EXPECT_FALSE(marked) << "fresh pages are zero";
  givePages(first.data, first.bytes);
  Mapping again = take(1000 * 1000, 'a', marked);
  EXPECT_TRUE(marked) << "the same mapping, as it was left";
  EXPECT_EQ(again.data, first.data);
  givePages(again.data, again.bytes);
  // A request of less than half the cached mapping gets pages of its own.
  Mapping small = take(64 * 1024, 'a', marked);
  EXPECT_FALSE(marked);
  givePages(small.data, small.bytes);
}

TEST_F(PageMemory, TheCacheKeepsNoMoreThanItsBounds) {
  const std::size_t share = kCachedPageBytes / kCachedMappings;
  std::vector<Mapping> mappings;
  bool marked = false;
  for (std::size_t i = 0; i <= kCachedMappings; ++i) mappings.push_back(take(share, 'b', marked));
  for (const Mapping& m : mappings) givePages(m.data, m.bytes);
  std::size_t reused = 0;
  mappings.clear();
  for (std::size_t i = 0; i <= kCachedMappings; ++i) {
    mappings.push_back(take(share, 'b', marked));
    reused += marked ? 1 : 0;
  }
  EXPECT_EQ(reused, kCachedMappings);
  for (const Mapping& m : mappings) givePages(m.data, m.bytes);

  // A mapping larger than the whole cache is never kept.
  Mapping large = take(2 * kCachedPageBytes, 'c', marked);
  givePages(large.data, large.bytes);
  large = take(2 * kCachedPageBytes, 'c', marked);
  EXPECT_FALSE(marked);
  givePages(large.data, large.bytes);
}

// Growing pages keep their bytes as they grow, and start from any cached mapping that
// holds the first request, however much larger.
TEST_F(PageMemory, GrowingPagesKeepTheirBytes) {
  bool marked = false;
  Mapping cached = take(4 * kLargePageBytes, 'd', marked);
  givePages(cached.data, cached.bytes);

  GrowingPages pages;
  ASSERT_TRUE(pages.grow(100));
  EXPECT_EQ(pages.data(), reinterpret_cast<char*>(cached.data));
  EXPECT_EQ(pages.capacity(), cached.bytes);
  for (std::size_t i = 0; i < pages.capacity(); ++i) pages.data()[i] = static_cast<char>(i % 251);
  const std::size_t held = pages.capacity();
  ASSERT_TRUE(pages.grow(held + 1));
  EXPECT_GE(pages.capacity(), 2 * held);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < held; ++i) wrong += pages.data()[i] != static_cast<char>(i % 251) ? 1 : 0;
  EXPECT_EQ(wrong, 0u);
  pages.data()[pages.capacity() - 1] = 1;  // the growth is writable to its end
  pages.release();
  EXPECT_EQ(pages.capacity(), 0u);
}

#ifndef _WIN32
TEST_F(PageMemory, LargeMappingsStartAtALargePage) {
  for (std::size_t bytes : {kLargePageBytes, 3 * kLargePageBytes - 1, 5 * kLargePageBytes}) {
    SCOPED_TRACE(bytes);
    std::size_t mapped = 0;
    auto* data = static_cast<unsigned char*>(takePages(bytes, mapped));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % kLargePageBytes, 0u);
    EXPECT_EQ(mapped % kLargePageBytes, 0u);
    std::memset(data, 1, mapped);  // every byte of it is writable
    givePages(data, mapped);
  }
}
#endif

}  // namespace
}  // namespace cssfilter::platform
