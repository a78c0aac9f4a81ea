// The failure hook: the k-th call of an operation fails once, per thread, and failing calls
// leave the blocks as they were.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/global_memory.h"

namespace cssfilter::platform {
namespace {

// Arms a failure for one kind of memory operation, runs the real calls and checks which of them
// fails. The armed count belongs to the calling thread and is used up by the failure it causes.
// The fixture clears it after each test.
constexpr unsigned kMovableZeroed = kGlobalMoveable | kGlobalZeroInit;

class FaultInjection : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, so an unused failure cannot hit the next
  // test.
  void TearDown() override { fault::reset(); }
};

TEST_F(FaultInjection, NthAllocationFailsOnce) {
  // Counted from this call: the first allocation passes, the second fails, and the third passes
  // again because the failure is spent.
  fault::failNth(fault::Operation::Alloc, 2);
  GlobalHandle first = globalAlloc(kMovableZeroed, 8);
  GlobalHandle second = globalAlloc(kMovableZeroed, 8);
  GlobalHandle third = globalAlloc(kMovableZeroed, 8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  globalFree(first);
  globalFree(third);
}

TEST_F(FaultInjection, FailedReAllocLeavesBlockIntact) {
  GlobalHandle block = globalAlloc(kMovableZeroed, 4);
  ASSERT_NE(block, nullptr);
  static_cast<unsigned char*>(globalLock(block))[3] = 0x5A;
  globalUnlock(block);

  fault::failNth(fault::Operation::ReAlloc, 1);
  // The result is not assigned to block, since a failed call leaves the old handle valid and it is
  // still needed.
  EXPECT_EQ(globalReAlloc(block, 4000, kMovableZeroed), nullptr);
  EXPECT_EQ(globalSize(block), 4u);
  auto* data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[3], 0x5A);
  globalUnlock(block);

  GlobalHandle grown = globalReAlloc(block, 4000, kMovableZeroed);
  ASSERT_NE(grown, nullptr) << "the failure was spent";
  // After a successful call the returned handle stands for the block, so only this one is freed.
  globalFree(grown);
}

TEST_F(FaultInjection, FailedLockTakesNoLock) {
  GlobalHandle block = globalAlloc(kMovableZeroed, 4);
  ASSERT_NE(block, nullptr);
  fault::failNth(fault::Operation::Lock, 1);
  EXPECT_EQ(globalLock(block), nullptr);
  EXPECT_NE(globalLock(block), nullptr);
  // Of the two lock calls one succeeded, so a single unlock brings the count to zero and returns
  // false.
  EXPECT_FALSE(globalUnlock(block)) << "only the successful lock was counted";
  globalFree(block);
}

TEST_F(FaultInjection, DisarmingStopsFailures) {
  fault::failNth(fault::Operation::Alloc, 1);
  fault::reset();
  GlobalHandle a = globalAlloc(kMovableZeroed, 4);
  EXPECT_NE(a, nullptr);
  fault::failNth(fault::Operation::Lock, 1);
  // A count of 0 disarms this one operation, whereas reset clears whatever is armed.
  fault::failNth(fault::Operation::Lock, 0);
  EXPECT_NE(globalLock(a), nullptr);
  globalUnlock(a);
  globalFree(a);
}

TEST_F(FaultInjection, CountsAreKeptPerThread) {
  fault::failNth(fault::Operation::Alloc, 1);
  GlobalHandle fromOtherThread = nullptr;
  std::thread other([&] { fromOtherThread = globalAlloc(kMovableZeroed, 4); });
  // Joining puts the other thread's write to fromOtherThread before the read below.
  other.join();
  EXPECT_NE(fromOtherThread, nullptr) << "another thread's allocation neither fails nor counts";
  EXPECT_EQ(globalAlloc(kMovableZeroed, 4), nullptr) << "this thread's first allocation still fails";
  globalFree(fromOtherThread);
}

}  // namespace
}  // namespace cssfilter::platform
