// The page cache both platforms share over their own mapSystemPages.
#include "platform/page_memory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace cssfilter::platform {
namespace {

// The cache takes no lock: a slot holds a cached mapping's address, claimed and filled by
// atomic exchanges, and the mapping, free while it is cached, holds its own length in its
// first bytes. The bytes of all cached mappings are counted apart, so that what is kept
// stays within kCachedPageBytes whatever threads give back at once.
struct PageCache {
  std::array<std::atomic<void*>, kCachedMappings> slots{};
  std::atomic<std::size_t> cachedBytes{0};
};

// Never destroyed, so that a call from a static destructor still finds it.
PageCache& cache() {
  static PageCache* const instance = new PageCache;
  return *instance;
}

struct Cached {
  void* data = nullptr;
  std::size_t bytes = 0;
};

std::size_t lengthOf(void* cached) {
  std::size_t bytes = 0;
  std::memcpy(&bytes, cached, sizeof bytes);
  return bytes;
}

// Puts a mapping the cache counts already into a free slot; false when none is free.
bool putBack(PageCache& c, void* data) {
  for (std::atomic<void*>& slot : c.slots) {
    void* expected = nullptr;
    if (slot.compare_exchange_strong(expected, data, std::memory_order_release)) return true;
  }
  return false;
}

// Unmaps a mapping the cache counted.
void uncount(PageCache& c, const Cached& m) {
  c.cachedBytes.fetch_sub(m.bytes);
  unmapSystemPages(m.data, m.bytes);
}

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* takePages(std::size_t bytes, std::size_t& mappedBytes, bool anyLarger) {
  mappedBytes = 0;
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  const std::size_t length = roundUp(bytes, bytes >= kLargePageBytes ? kLargePageBytes : kPageUnit);
  // Every cached mapping is claimed, the smallest that holds the request (without wasting
  // more than half of itself, unless any will do) kept, the others put back.
  PageCache& c = cache();
  std::array<Cached, kCachedMappings> claimed{};
  Cached* best = nullptr;
  for (std::size_t i = 0; i < kCachedMappings; ++i) {
    void* const data = c.slots[i].exchange(nullptr, std::memory_order_acquire);
    if (data == nullptr) continue;
    claimed[i] = Cached{data, lengthOf(data)};
    const Cached& m = claimed[i];
    if (m.bytes >= length && (anyLarger || m.bytes / 2 <= length) &&
        (best == nullptr || m.bytes < best->bytes))
      best = &claimed[i];
  }
  for (Cached& m : claimed) {
    if (m.data == nullptr || &m == best) continue;
    if (!putBack(c, m.data)) uncount(c, m);
  }
  if (best != nullptr) {
    c.cachedBytes.fetch_sub(best->bytes);
    mappedBytes = best->bytes;
    return best->data;
  }
  void* const data = mapSystemPages(length, length >= kLargePageBytes);
  if (data != nullptr) mappedBytes = length;
  return data;
}

void givePages(void* data, std::size_t mappedBytes) {
  if (data == nullptr) return;
  PageCache& c = cache();
  if (mappedBytes <= kCachedPageBytes) {
    // Counted before it is kept, so that threads giving back at once never keep more.
    if (c.cachedBytes.fetch_add(mappedBytes) + mappedBytes <= kCachedPageBytes) {
      std::memcpy(data, &mappedBytes, sizeof mappedBytes);
      if (putBack(c, data)) return;
    }
    c.cachedBytes.fetch_sub(mappedBytes);
  }
  unmapSystemPages(data, mappedBytes);
}

GrowingPages& GrowingPages::operator=(GrowingPages&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    bytes_ = other.bytes_;
    other.data_ = nullptr;
    other.bytes_ = 0;
  }
  return *this;
}

bool GrowingPages::grow(std::size_t bytes) {
  if (bytes <= bytes_) return true;
  if (data_ == nullptr) {
    std::size_t mapped = 0;
    // Any cached mapping will do: a text's length is not known when its copy starts, and
    // the pages of the last call's text are most likely the right size for this one.
    void* const data = takePages(bytes, mapped, true);
    if (data == nullptr) return false;
    data_ = static_cast<char*>(data);
    bytes_ = mapped;
    return true;
  }
  if (bytes_ > SIZE_MAX / 4 || bytes > SIZE_MAX / 2) return false;
  const std::size_t length = roundUp(bytes > 2 * bytes_ ? bytes : 2 * bytes_, kLargePageBytes);
  void* const data = resizeSystemPages(data_, bytes_, length);
  if (data == nullptr) return false;
  data_ = static_cast<char*>(data);
  bytes_ = length;
  return true;
}

void GrowingPages::release() {
  givePages(data_, bytes_);
  data_ = nullptr;
  bytes_ = 0;
}

void dropCachedPages() {
  PageCache& c = cache();
  for (std::atomic<void*>& slot : c.slots) {
    void* const data = slot.exchange(nullptr, std::memory_order_acquire);
    if (data != nullptr) uncount(c, Cached{data, lengthOf(data)});
  }
}

}  // namespace cssfilter::platform
