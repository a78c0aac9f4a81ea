// Test-only failure hook: makes the k-th global allocation, reallocation or lock fail, the
// k-th screen resolution query report nothing, or the k-th file write fail having written
// nothing or succeed having written only the first half of its bytes (as a write cut short
// by a full disk does), so that tests can reach every failure path on every system.
// Counting is per thread and off by default.
//
// Only the test variant of the platform library (cssfilter_platform_testing, built with
// CSSFILTER_FAULT_INJECTION) has the hook; in the shipped library shouldFail is a constant
// false that the compiler removes, and failNth and reset do not exist.
#pragma once

namespace cssfilter::platform::fault {

enum class Operation { Alloc, ReAlloc, Lock, ScreenQuery, FileWrite, ShortFileWrite };

#ifdef CSSFILTER_FAULT_INJECTION

// The `nth` call (1-based) of `operation` from now on fails; 0 disarms it.
void failNth(Operation operation, int nth);
// Disarms every operation.
void reset();
// True when the current call of `operation` is to fail; counts the call.
bool shouldFail(Operation operation);

#else

[[gnu::always_inline]] constexpr bool shouldFail(Operation) { return false; }

#endif

}  // namespace cssfilter::platform::fault
