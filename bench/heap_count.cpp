// The counting operator new and delete behind heap_count.h. Each block carries its size in
// a header of the largest fundamental alignment, so that delete can take it off the count.
#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
constexpr std::size_t kSizeHeader = alignof(std::max_align_t);

void* countedAlloc(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kSizeHeader));
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  const std::size_t live = liveBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block + kSizeHeader;
}

void countedFree(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kSizeHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  liveBytes.fetch_sub(size);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* pointer) noexcept { countedFree(pointer); }
void operator delete[](void* pointer) noexcept { countedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedFree(pointer); }

namespace cssfilter::bench {

std::size_t startHeapPeak() {
  const std::size_t live = liveBytes.load();
  peakBytes.store(live);
  return live;
}

std::size_t heapPeakSince(std::size_t start) { return peakBytes.load() - start; }

}  // namespace cssfilter::bench
