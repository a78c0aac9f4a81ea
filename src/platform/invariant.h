// CSSFILTER_ASSERT: our own invariants, the contracts that callers inside the library keep
// ("call once", "write never passes read"), checked in the debug builds (dev and fuzz)
// and compiled out of every optimised one, the shipped library included. Never for input:
// bad CSS and bad documents are handled, not asserted.
#pragma once

#if !defined(NDEBUG)
#include <cstdio>
#include <cstdlib>

namespace cssfilter::platform {
[[noreturn]] inline void invariantBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}
}  // namespace cssfilter::platform

#define CSSFILTER_ASSERT(condition)   \
  ((condition) ? static_cast<void>(0) \
               : ::cssfilter::platform::invariantBroken(#condition, __FILE__, __LINE__))
#else
#define CSSFILTER_ASSERT(condition) static_cast<void>(0)
#endif
