// Pointer probes on null, unmapped, no-access, read-only and ordinary memory, with the
// outcomes the Windows probes give.
#include "platform/probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/protected_pages.h"

namespace cssfilter::platform {
namespace {

using cssfilter::testing::ProtectedPages;

const char kLiteral[] = "constant text";

TEST(Probe, ReadAndWriteAccess) {
  ProtectedPages pages;
  const std::size_t page = pages.pageSize();
  unsigned char* readWrite = pages.readWrite();
  auto* readOnly = const_cast<unsigned char*>(pages.readOnly());
  int local = 0;
  std::vector<unsigned char> heap(100);

  struct Case {
    const char* name;
    void* address;
    std::size_t bytes;
    bool badRead;
    bool badWrite;
  };
  const Case kCases[] = {
      {"null, nothing asked", nullptr, 0, false, false},
      {"null", nullptr, 1, true, true},
      {"stack", &local, sizeof local, false, false},
      {"heap", heap.data(), heap.size(), false, false},
      {"string literal", const_cast<char*>(kLiteral), sizeof kLiteral, false, true},
      {"read-write page", readWrite, page, false, false},
      {"read-only page", readOnly, page, false, true},
      {"last byte of the read-only page", readOnly + page - 1, 1, false, true},
      {"read-only into read-write", readOnly + page - 8, 16, false, true},
      {"read-write into read-only", pages.readWriteBefore() + page - 1, 2, false, true},
      {"no-access page", pages.noAccess(), 1, true, true},
      {"no-access, nothing asked", pages.noAccess(), 0, false, false},
      {"read-write into no-access", readWrite + page - 1, 2, true, true},
      {"three pages from read-only to no-access", readOnly, 3 * page, true, true},
      {"range wrapping the address space", readWrite, SIZE_MAX, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isBadReadPtr(c.address, c.bytes), c.badRead);
    EXPECT_EQ(isBadWritePtr(c.address, c.bytes), c.badWrite);
  }

  // Each call makes its own hole, used at once.
  EXPECT_TRUE(isBadReadPtr(pages.unmappedPage(), 1));
  EXPECT_TRUE(isBadWritePtr(pages.unmappedPage(), 1));

  EXPECT_EQ(readOnly[0], 'r') << "probing changed nothing";
  EXPECT_EQ(readWrite[page - 1], 'w');
}

TEST(Probe, StringsEndAtTheirTerminatorOrTheLimit) {
  ProtectedPages pages;
  const std::size_t page = pages.pageSize();
  unsigned char* readWrite = pages.readWrite();
  const char* const readOnly = reinterpret_cast<const char*>(pages.readOnly());
  const char* const nearEnd = reinterpret_cast<char*>(readWrite + page - 10);

  EXPECT_TRUE(isBadStringPtr(nullptr, 10));
  EXPECT_FALSE(isBadStringPtr(kLiteral, SIZE_MAX));

  // The read-write page holds no zero byte: the text runs into the no-access page.
  EXPECT_TRUE(isBadStringPtr(nearEnd, SIZE_MAX));
  for (std::size_t limit : {1, 9, 10}) {
    SCOPED_TRACE(limit);
    EXPECT_FALSE(isBadStringPtr(nearEnd, limit)) << "the limit stops the scan inside the page";
  }
  EXPECT_TRUE(isBadStringPtr(nearEnd, 11));

  readWrite[page - 1] = 0;
  EXPECT_FALSE(isBadStringPtr(nearEnd, SIZE_MAX)) << "terminator on the last byte before no-access";
  readWrite[page - 1] = 'w';

  readWrite[3] = 0;
  EXPECT_FALSE(isBadStringPtr(readOnly + page - 5, SIZE_MAX)) << "from the read-only page into the next";
  EXPECT_FALSE(isBadStringPtr(readOnly, SIZE_MAX)) << "a text of more than a page";

  EXPECT_TRUE(isBadStringPtr(reinterpret_cast<const char*>(pages.noAccess()), 1));
  EXPECT_TRUE(isBadStringPtr(static_cast<const char*>(pages.unmappedPage()), 1));
}

}  // namespace
}  // namespace cssfilter::platform
