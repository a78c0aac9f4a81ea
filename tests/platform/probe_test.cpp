// Pointer probes on null, unmapped, no-access, read-only and ordinary memory, with the
// outcomes the Windows probes give.
#include "platform/probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/protected_pages.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// The terminated copy of `text` as a string, or nothing when copyTerminated refuses it.
std::optional<std::string> terminatedCopy(const void* text, std::size_t unitBytes) {
  GrowingPages copy;
  std::size_t bytes = 0;
  if (!copyTerminated(text, unitBytes, copy, bytes)) return std::nullopt;
  EXPECT_EQ(copy.data()[bytes], 0) << "a zero byte follows the copy";
  return std::string(copy.data(), bytes);
}

TEST(Probe, TerminatedCopiesHoldTheTextUpToItsTerminator) {
  ProtectedPages pages;
  const std::size_t page = pages.pageSize();
  unsigned char* readWrite = pages.readWrite();
  const char* const nearEnd = reinterpret_cast<char*>(readWrite + page - 10);

  EXPECT_FALSE(terminatedCopy(nullptr, 1));
  EXPECT_FALSE(terminatedCopy(pages.noAccess(), 1));
  EXPECT_FALSE(terminatedCopy(pages.unmappedPage(), 1));
  EXPECT_FALSE(terminatedCopy(nearEnd, 1)) << "runs into the no-access page";

  readWrite[page - 1] = 0;
  EXPECT_EQ(terminatedCopy(nearEnd, 1), std::string(9, 'w'))
      << "terminator on the last byte before no-access";
  EXPECT_EQ(terminatedCopy(readWrite + page - 1, 1), "");
  // Two-byte units: a zero pair at an odd offset is no terminator; the next even one is.
  readWrite[page - 5] = readWrite[page - 4] = readWrite[page - 2] = 0;
  EXPECT_EQ(terminatedCopy(readWrite + page - 8, 2), std::string("www\0\0w", 6));
  EXPECT_FALSE(terminatedCopy(readWrite + page - 1, 2)) << "a unit split by the no-access page";
  readWrite[page - 1] = readWrite[page - 2] = readWrite[page - 4] = readWrite[page - 5] = 'w';

  // From the read-only page on: a text of more than one copy piece, which outgrows the
  // copy's first room several times, ending at a zero byte planted in the heap copy.
  std::vector<char> heap(3 * 1024 * 1024 + 17, 'h');
  heap[heap.size() - 5] = 0;
  const std::optional<std::string> longText = terminatedCopy(heap.data() + 1, 1);
  ASSERT_TRUE(longText);
  EXPECT_EQ(longText->size(), heap.size() - 6);
  EXPECT_EQ(longText->find_first_not_of('h'), std::string::npos);
  readWrite[0] = 0;
  EXPECT_EQ(terminatedCopy(pages.readOnly(), 1), std::string(page, 'r'));
  EXPECT_EQ(pages.readOnly()[0], 'r') << "copying changed nothing";
}

#ifndef _WIN32
// The checks of a process with tens of thousands of mappings, as a large host has: the
// probes still tell writable, read-only and unmapped pages apart, and a write probe leaves
// what it probed as it was. Returns what went wrong, one line each.
std::string probeAmongManyMappings() {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 80000;  // every other page read-only: a mapping each
  auto* area = static_cast<unsigned char*>(mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (area == MAP_FAILED) return "no mapping\n";
  // Page 1 has no access; from page 2 on, the even pages are writable and the odd ones
  // read-only, as far as the system lets a process have mappings.
  std::string failures;
  const auto expect = [&failures](bool holds, const std::string& what) {
    if (!holds) failures += what + "\n";
  };
  for (std::size_t i = 0; i < kPages; i += 2) area[i * page] = static_cast<unsigned char>(i / 2 + 1);
  expect(mprotect(area + page, page, PROT_NONE) == 0, "no no-access page");
  std::size_t readOnlyPages = 0;
  for (std::size_t i = 3; i + 2 < kPages; i += 2) {
    if (mprotect(area + i * page, page, PROT_READ) != 0) break;  // the system's limit on mappings
    ++readOnlyPages;
  }
  expect(readOnlyPages > 20000, "only " + std::to_string(readOnlyPages) + " mappings could be made");
  const std::size_t last = 2 * readOnlyPages + 1;  // the last read-only page

  for (const std::size_t i : {std::size_t{2}, std::size_t{4}, last - 1}) {
    const std::string at = " at page " + std::to_string(i);
    expect(!isBadWritePtr(area + i * page, page), "writable page refused" + at);
    expect(!isBadReadPtr(area + i * page + 1, 2 * page - 2), "readable pages refused" + at);
    expect(isBadWritePtr(area + i * page + 1, page), "write into a read-only page accepted" + at);
    expect(isBadWritePtr(area + (i + 1) * page, 1), "read-only page accepted for writing" + at);
  }
  expect(!isBadReadPtr(area, page) && !isBadWritePtr(area, page), "page before the no-access page refused");
  expect(isBadReadPtr(area, page + 1), "no-access page accepted for reading");
  expect(isBadWritePtr(area + page, 1), "no-access page accepted for writing");
  expect(!isBadReadPtr(area + 2 * page, (last - 1) * page), "the whole readable range refused");
  expect(isBadWritePtr(area + 2 * page, (last - 1) * page), "the whole range accepted for writing");
  for (std::size_t i = 2; i + 1 < last; i += 2) {
    if (area[i * page] != static_cast<unsigned char>(i / 2 + 1) || area[i * page + 1] != 0) {
      failures += "a probe changed page " + std::to_string(i) + "\n";
      break;
    }
  }
  munmap(area, kPages * page);
  return failures;
}

// In a process of its own, so that its mappings stay out of every other test.
TEST(Probe, ManyMappingsStillGiveTheRightAnswers) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    const std::string failures = probeAmongManyMappings();
    const ssize_t written = write(channel[1], failures.data(), failures.size());
    _exit(written == static_cast<ssize_t>(failures.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string failures;
  char piece[256];
  for (ssize_t got; (got = read(channel[0], piece, sizeof piece)) > 0;)
    failures.append(piece, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures, "");
}
#endif

}  // namespace
}  // namespace cssfilter::platform
