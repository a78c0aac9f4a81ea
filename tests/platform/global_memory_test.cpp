// Global memory blocks: the behaviour the filter and its hosts rely on, which holds for the
// system's blocks on Windows and for our own elsewhere.
#include "platform/global_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace cssfilter::platform {
namespace {

// Takes global blocks through their life: allocate, lock to get an address, use the bytes, unlock,
// resize and free. The helpers judge the data: fillCounting lays down a pattern, isCounting
// recognises it after a move or resize, and allBytesAre checks ranges that should hold one value.
// A successful globalReAlloc returns the handle to use from then on, so the tests carry on with
// its result. Later tests cover refused sizes and handles, and calls from several threads.
constexpr unsigned kMovableZeroed = kGlobalMoveable | kGlobalZeroInit;

// The range is half open: from is included and to is not, so an empty range returns true.
bool allBytesAre(const unsigned char* data, std::size_t from, std::size_t to, unsigned char value) {
  for (std::size_t i = from; i < to; ++i) {
    if (data[i] != value) return false;
  }
  return true;
}

// Byte i holds i + 1 cut to eight bits: byte 0 is 1, byte 254 is 255 and byte 255 is 0. Starting
// at 1 keeps the first bytes distinct from zero-filled memory.
void fillCounting(unsigned char* data, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i + 1);
}

bool isCounting(const unsigned char* data, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    if (data[i] != static_cast<unsigned char>(i + 1)) return false;
  }
  return true;
}

TEST(GlobalMemory, MovableBlockLifecycle) {
  GlobalHandle block = globalAlloc(kMovableZeroed, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalSize(block), 100u);

  auto* data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(static_cast<void*>(data), block) << "a movable block's handle is not its address";
  EXPECT_TRUE(allBytesAre(data, 0, 100, 0));
  fillCounting(data, 100);
  // The result says whether locks remain, so false here means the block is now unlocked, not that
  // the call failed.
  EXPECT_FALSE(globalUnlock(block)) << "the only lock is gone";

  data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(isCounting(data, 100)) << "contents survive unlocking";
  globalUnlock(block);
  EXPECT_EQ(globalFree(block), nullptr);
}

TEST(GlobalMemory, LocksNest) {
  GlobalHandle block = globalAlloc(kMovableZeroed, 8);
  ASSERT_NE(block, nullptr);
  // Both locks count on the same handle, so two unlocks are needed: the first returns true and the
  // second false.
  void* first = globalLock(block);
  void* second = globalLock(block);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(globalUnlock(block)) << "one lock is left";
  EXPECT_FALSE(globalUnlock(block));
  EXPECT_FALSE(globalUnlock(block)) << "unlocking an unlocked block reports it unlocked";
  EXPECT_EQ(globalFree(block), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContentsAndZeroFillsGrowth) {
  GlobalHandle block = globalAlloc(kGlobalMoveable, 16);
  ASSERT_NE(block, nullptr);
  // No zero-filling was asked for, so the test writes all 16 bytes before it reads any.
  fillCounting(static_cast<unsigned char*>(globalLock(block)), 16);
  globalUnlock(block);

  // A large growth, which usually moves the data.
  constexpr std::size_t kGrown = 1 << 20;
  block = globalReAlloc(block, kGrown, kMovableZeroed);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalSize(block), kGrown);
  auto* data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(isCounting(data, 16));
  EXPECT_TRUE(allBytesAre(data, 16, kGrown, 0)) << "grown bytes are zero with GMEM_ZEROINIT";
  globalUnlock(block);

  // Shrinking must keep the front of the block: the first 10 bytes of the pattern.
  block = globalReAlloc(block, 10, kGlobalMoveable);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalSize(block), 10u);
  data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(isCounting(data, 10));
  globalUnlock(block);
  EXPECT_EQ(globalFree(block), nullptr);
}

// Blocks of a megabyte and more are kept in mappings of their own off Windows; whatever
// holds them, growing after a shrink zero-fills every byte the block did not hold just
// before, including bytes it held at an earlier, larger size.
TEST(GlobalMemory, LargeBlocksKeepTheirContentsThroughGrowthAndShrinking) {
  constexpr std::size_t kMegabyte = 1 << 20;
  GlobalHandle block = globalAlloc(kMovableZeroed, 1000);
  ASSERT_NE(block, nullptr);
  fillCounting(static_cast<unsigned char*>(globalLock(block)), 1000);
  globalUnlock(block);

  // Locks the block anew for each check, because a resize may have moved the data. The first
  // counting bytes must hold the pattern and those from zeroFrom up to size must be zero; bytes
  // between the two are not looked at. block is captured by reference, so the lambda sees the
  // handle of the latest resize. A failed ASSERT leaves only the lambda, not the test.
  const auto check = [&](std::size_t size, std::size_t counting, std::size_t zeroFrom) {
    ASSERT_EQ(globalSize(block), size);
    const auto* data = static_cast<const unsigned char*>(globalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(isCounting(data, counting));
    EXPECT_TRUE(allBytesAre(data, zeroFrom, size, 0));
    globalUnlock(block);
  };
  block = globalReAlloc(block, 3 * kMegabyte, kMovableZeroed);
  ASSERT_NE(block, nullptr);
  check(3 * kMegabyte, 1000, 1000);
  // Marks everything after the pattern with a nonzero value, so that bytes left over from this
  // size can be told from zero-filled ones later.
  std::memset(static_cast<unsigned char*>(globalLock(block)) + 1000, 0x77, 3 * kMegabyte - 1000);
  globalUnlock(block);

  // The cut to 1.5 MB drops the marked bytes above it. After the growth to 5 MB, the range from
  // 1.5 to 3 MB must read as zero although it held 0x77 before.
  block = globalReAlloc(block, kMegabyte + kMegabyte / 2, kMovableZeroed);
  ASSERT_NE(block, nullptr);
  block = globalReAlloc(block, 5 * kMegabyte, kMovableZeroed);
  ASSERT_NE(block, nullptr);
  check(5 * kMegabyte, 1000, kMegabyte + kMegabyte / 2);
  {
    const auto* data = static_cast<const unsigned char*>(globalLock(block));
    EXPECT_TRUE(allBytesAre(data, 1000, kMegabyte + kMegabyte / 2, 0x77));
    globalUnlock(block);
  }
#ifndef _WIN32
  // Growth without zero-filling is not zero here, so that no caller can rely on it.
  block = globalReAlloc(block, 6 * kMegabyte, kGlobalMoveable);
  ASSERT_NE(block, nullptr);
  {
    const auto* data = static_cast<const unsigned char*>(globalLock(block));
    EXPECT_TRUE(allBytesAre(data, 5 * kMegabyte, 6 * kMegabyte, 0xCD));
    globalUnlock(block);
  }
#endif
  block = globalReAlloc(block, 10, kGlobalMoveable);
  ASSERT_NE(block, nullptr);
  check(10, 10, 10);
  // Bytes 10 to 999 held the pattern before the cut to 10 bytes, so zeros there show that the old
  // contents do not come back.
  block = globalReAlloc(block, 2 * kMegabyte, kMovableZeroed);
  ASSERT_NE(block, nullptr);
  check(2 * kMegabyte, 10, 10);
  EXPECT_EQ(globalFree(block), nullptr);
}

// With GMEM_MOVEABLE a locked block may still be resized and moved; its lock count stays
// with the handle and the caller locks again for the new address.
TEST(GlobalMemory, ReAllocOfLockedBlockKeepsItsLock) {
  GlobalHandle block = globalAlloc(kMovableZeroed, 32);
  ASSERT_NE(block, nullptr);
  fillCounting(static_cast<unsigned char*>(globalLock(block)), 32);

  GlobalHandle grown = globalReAlloc(block, 1 << 20, kMovableZeroed);
  ASSERT_NE(grown, nullptr);
  auto* data = static_cast<unsigned char*>(globalLock(grown));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(isCounting(data, 32));
  // Again from a block that size to a larger one, still locked twice.
  grown = globalReAlloc(grown, 5 << 20, kMovableZeroed);
  ASSERT_NE(grown, nullptr);
  data = static_cast<unsigned char*>(globalLock(grown));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(isCounting(data, 32));
  EXPECT_TRUE(allBytesAre(data, 32, 5 << 20, 0));
  // Three locks are held by now: one from before the first resize and one taken after each resize.
  // The unlocks therefore return true, true and false.
  EXPECT_TRUE(globalUnlock(grown));
  EXPECT_TRUE(globalUnlock(grown)) << "the locks taken before the resizes are still held";
  EXPECT_FALSE(globalUnlock(grown));
  EXPECT_EQ(globalFree(grown), nullptr);
}

TEST(GlobalMemory, ZeroByteMovableBlockIsDiscardedUntilGrown) {
  GlobalHandle block = globalAlloc(kGlobalMoveable, 0);
  // The handle is valid although there are no bytes behind it, so only the lock returns null.
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalSize(block), 0u);
  EXPECT_EQ(globalLock(block), nullptr);

  block = globalReAlloc(block, 4, kMovableZeroed);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalSize(block), 4u);
  auto* data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(allBytesAre(data, 0, 4, 0));
  globalUnlock(block);
  EXPECT_EQ(globalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlockIsItsOwnAddress) {
  // Without kGlobalMoveable the block is fixed: its handle is the data pointer, which is why the
  // bytes can be read below through the handle itself.
  GlobalHandle block = globalAlloc(kGlobalZeroInit, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalLock(block), block);
  EXPECT_EQ(globalSize(block), 24u);
  EXPECT_TRUE(allBytesAre(static_cast<unsigned char*>(block), 0, 24, 0));
  EXPECT_TRUE(globalUnlock(block)) << "a fixed block keeps no lock count and stays in place";
  EXPECT_TRUE(globalUnlock(block));
  EXPECT_EQ(globalFree(block), nullptr);
}

TEST(GlobalMemory, ImpossibleSizeFails) {
  // Adding anything to SIZE_MAX wraps to a small number, so this also covers overflow in the size
  // arithmetic.
  EXPECT_EQ(globalAlloc(kMovableZeroed, SIZE_MAX), nullptr);
  GlobalHandle block = globalAlloc(kMovableZeroed, 8);
  ASSERT_NE(block, nullptr);
  // The result is not assigned to block: it is null on failure, and the old handle is still needed
  // for the size check and the free.
  EXPECT_EQ(globalReAlloc(block, SIZE_MAX, kMovableZeroed), nullptr);
  EXPECT_EQ(globalSize(block), 8u) << "a failed resize leaves the block as it was";
  EXPECT_EQ(globalFree(block), nullptr);
}

TEST(GlobalMemory, InvalidHandlesAreRefused) {
  GlobalHandle freed = globalAlloc(kMovableZeroed, 8);
  ASSERT_NE(freed, nullptr);
  // No global block is allocated between this free and the checks, since a new one might be given
  // the same handle value and make it valid again.
  ASSERT_EQ(globalFree(freed), nullptr);
  // A value that no allocation handed out; its low bits are those of a movable handle.
  GlobalHandle madeUp = reinterpret_cast<GlobalHandle>(static_cast<std::uintptr_t>(0x12345678));

  const struct {
    const char* name;
    GlobalHandle handle;
  } kCases[] = {{"freed", freed}, {"made up", madeUp}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(globalLock(c.handle), nullptr);
    EXPECT_FALSE(globalUnlock(c.handle));
    EXPECT_EQ(globalSize(c.handle), 0u);
    EXPECT_EQ(globalReAlloc(c.handle, 16, kMovableZeroed), nullptr);
    EXPECT_EQ(globalFree(c.handle), c.handle) << "a failed free returns the handle";
  }
  EXPECT_EQ(globalLock(nullptr), nullptr);
  EXPECT_EQ(globalSize(nullptr), 0u);
}

// Calls on several threads at once, as from a host converting on more than one thread.
TEST(GlobalMemory, ThreadsShareTheBlocksSafely) {
  constexpr int kThreads = 4, kRounds = 2000;
  // One counter for each thread, sized before the threads start: they write to different elements,
  // so the counters need no lock.
  std::vector<int> damaged(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &damaged] {
      // Thread t writes t + 1, so the marks run from 1 to 4. They differ from zero and from each
      // other, and a block handed to two threads at once could show a foreign mark.
      const auto mark = static_cast<unsigned char>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        GlobalHandle block = globalAlloc(kMovableZeroed, 16);
        block = globalReAlloc(block, 64, kMovableZeroed);
        auto* data = static_cast<unsigned char*>(globalLock(block));
        if (data == nullptr) {
          ++damaged[t];
          continue;
        }
        std::memset(data, mark, 64);
        globalUnlock(block);
        // The block was unlocked in between and may have moved, so the address is fetched again
        // before the contents are checked.
        data = static_cast<unsigned char*>(globalLock(block));
        if (data == nullptr || !allBytesAre(data, 0, 64, mark)) ++damaged[t];
        globalUnlock(block);
        if (globalFree(block) != nullptr) ++damaged[t];
      }
    });
  }
  // The counters may be read only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace cssfilter::platform
