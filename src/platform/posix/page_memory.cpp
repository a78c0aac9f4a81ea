// Page mappings off Windows: anonymous private mappings; large ones aligned to a huge page
// and advised for transparent huge pages.
#include <sys/mman.h>

#include <cstdint>

#include "platform/page_memory.h"

namespace cssfilter::platform {

void* mapSystemPages(std::size_t bytes, bool largePages) {
  const std::size_t extra = largePages ? kLargePageBytes : 0;
  void* const data = mmap(nullptr, bytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  if (!largePages) return data;
  // Aligned by mapping a huge page more and unmapping what lies before and after the
  // aligned part.
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~std::uintptr_t{kLargePageBytes - 1};
  const std::size_t before = aligned - start, after = extra - before;
  if (before != 0) munmap(data, before);
  if (after != 0) munmap(reinterpret_cast<void*>(aligned + bytes), after);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // only advice
#endif
  return reinterpret_cast<void*>(aligned);
}

void unmapSystemPages(void* data, std::size_t bytes) { munmap(data, bytes); }

void* resizeSystemPages(void* data, std::size_t bytes, std::size_t newBytes) {
  void* const moved = mremap(data, bytes, newBytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(moved, newBytes, MADV_HUGEPAGE);
#endif
  return moved;
}

}  // namespace cssfilter::platform
