// Pointer probes on null, unmapped, no-access, read-only and ordinary memory, with the
// outcomes the Windows probes give.
#include "platform/probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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

TEST(Probe, CopiesStopWhereMemoryCannotBeRead) {
  ProtectedPages pages;
  const std::size_t page = pages.pageSize();
  unsigned char* readWrite = pages.readWrite();
  std::vector<unsigned char> copy(3 * page, 0xAA);

  EXPECT_EQ(copyReadablePrefix(copy.data(), nullptr, 4), 0u);
  EXPECT_EQ(copyReadablePrefix(copy.data(), pages.unmappedPage(), 4), 0u);
  EXPECT_EQ(copyReadablePrefix(copy.data(), pages.noAccess(), 4), 0u);
  EXPECT_EQ(copyReadablePrefix(copy.data(), readWrite, 0), 0u);
  EXPECT_EQ(copy[0], 0xAA) << "nothing copied from unreadable memory";

  // From the read-only page through the read-write page, then the no-access page.
  EXPECT_EQ(copyReadablePrefix(copy.data(), pages.readOnly() + page - 3, page + 10), page + 3);
  EXPECT_EQ(copy[0], 'r');
  EXPECT_EQ(copy[3], 'w');
  EXPECT_EQ(copy[page + 2], 'w');
  EXPECT_TRUE(copyReadable(copy.data(), pages.readOnly(), 2 * page));
  EXPECT_FALSE(copyReadable(copy.data(), readWrite + page - 1, 2));
}

TEST(Probe, TerminatedCopiesHoldTheTextUpToItsTerminator) {
  ProtectedPages pages;
  const std::size_t page = pages.pageSize();
  unsigned char* readWrite = pages.readWrite();
  const char* const nearEnd = reinterpret_cast<char*>(readWrite + page - 10);
  std::string copy = "stale";

  EXPECT_FALSE(copyTerminated(nullptr, 1, copy));
  EXPECT_FALSE(copyTerminated(pages.noAccess(), 1, copy));
  EXPECT_FALSE(copyTerminated(pages.unmappedPage(), 1, copy));
  EXPECT_FALSE(copyTerminated(nearEnd, 1, copy)) << "runs into the no-access page";

  readWrite[page - 1] = 0;
  ASSERT_TRUE(copyTerminated(nearEnd, 1, copy)) << "terminator on the last byte before no-access";
  EXPECT_EQ(copy, std::string(9, 'w'));
  ASSERT_TRUE(copyTerminated(readWrite + page - 1, 1, copy));
  EXPECT_EQ(copy, "");
  // Two-byte units: a zero pair at an odd offset is no terminator; the next even one is.
  readWrite[page - 5] = readWrite[page - 4] = readWrite[page - 2] = 0;
  ASSERT_TRUE(copyTerminated(readWrite + page - 8, 2, copy));
  EXPECT_EQ(copy, std::string("www\0\0w", 6));
  EXPECT_FALSE(copyTerminated(readWrite + page - 1, 2, copy)) << "a unit split by the no-access page";
  readWrite[page - 1] = readWrite[page - 2] = readWrite[page - 4] = readWrite[page - 5] = 'w';

  // From the read-only page on: a text of more than one copy piece and chunk, ending at a
  // zero byte planted in the heap copy.
  std::vector<char> heap(3 * 1024 * 1024 + 17, 'h');
  heap[heap.size() - 5] = 0;
  ASSERT_TRUE(copyTerminated(heap.data() + 1, 1, copy));
  EXPECT_EQ(copy.size(), heap.size() - 6);
  EXPECT_EQ(copy.find_first_not_of('h'), std::string::npos);
  readWrite[0] = 0;
  ASSERT_TRUE(copyTerminated(pages.readOnly(), 1, copy));
  EXPECT_EQ(copy, std::string(page, 'r'));
  EXPECT_EQ(pages.readOnly()[0], 'r') << "copying changed nothing";
}

}  // namespace
}  // namespace cssfilter::platform
