// Large-page advice off Windows: transparent huge pages, asked for with madvise.
#include <sys/mman.h>

#include <cstdint>

#include "platform/large_pages.h"

namespace cssfilter::platform {

void adviseLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // The huge page size of x86-64 and of the usual arm64 configuration.
  constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  if (data == nullptr || bytes < 4 * kLargePage || bytes > UINTPTR_MAX - first) return;
  const std::uintptr_t begin = (first + (kLargePage - 1)) & ~(kLargePage - 1);
  const std::uintptr_t end = (first + bytes) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace cssfilter::platform
