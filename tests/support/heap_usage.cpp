// The heap count of the address sanitizer's allocator, where the build has one.
#include "support/heap_usage.h"

#if defined(__SANITIZE_ADDRESS__)
#define CSSFILTER_COUNTED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CSSFILTER_COUNTED_HEAP 1
#endif
#endif

#ifdef CSSFILTER_COUNTED_HEAP
// Part of the sanitizer runtime of both GCC and clang; GCC installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace cssfilter::testing {

std::optional<std::size_t> heapBytesInUse() {
#ifdef CSSFILTER_COUNTED_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return std::nullopt;
#endif
}

}  // namespace cssfilter::testing
