// The test-only failure hook shared by both platform implementations; built only into the
// test variant of the platform library. Each thread keeps its own countdowns, so a test
// that arms a failure never disturbs another thread's calls.
#include "platform/fault_injection.h"

#include <array>
#include <cstddef>

namespace cssfilter::platform::fault {
namespace {

constexpr std::size_t kOperationCount = 6;

// Calls left until the armed failure, per operation; 0 when nothing is armed.
thread_local std::array<int, kOperationCount> callsUntilFailure{};

std::size_t slotOf(Operation operation) {
  switch (operation) {
    case Operation::Alloc:
      return 0;
    case Operation::ReAlloc:
      return 1;
    case Operation::Lock:
      return 2;
    case Operation::ScreenQuery:
      return 3;
    case Operation::FileWrite:
      return 4;
    case Operation::ShortFileWrite:
      return 5;
  }
  return 0;
}

}  // namespace

void failNth(Operation operation, int nth) { callsUntilFailure[slotOf(operation)] = nth > 0 ? nth : 0; }

void reset() { callsUntilFailure.fill(0); }

bool shouldFail(Operation operation) {
  int& remaining = callsUntilFailure[slotOf(operation)];
  if (remaining == 0) return false;
  --remaining;
  // One failure per arming: the countdown is spent once it reaches zero.
  return remaining == 0;
}

}  // namespace cssfilter::platform::fault
