// Test-only hook: makes the k-th global allocation, reallocation or lock fail, or the k-th
// screen resolution query report nothing, so that tests can reach every failure path.
// Counting is per thread and off by default.
#pragma once

namespace cssfilter::platform::fault {

enum class Operation { Alloc, ReAlloc, Lock, ScreenQuery };

// The `nth` call (1-based) of `operation` from now on fails; 0 disarms it.
void failNth(Operation operation, int nth);
// Disarms every operation.
void reset();
// True when the current call of `operation` is to fail; counts the call.
bool shouldFail(Operation operation);

}  // namespace cssfilter::platform::fault
