// The page cache both platforms share over their own mapSystemPages.
#include "platform/page_memory.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace cssfilter::platform {
namespace {

struct Cached {
  void* data = nullptr;
  std::size_t bytes = 0;
};

struct PageCache {
  std::mutex mutex;
  std::array<Cached, kCachedMappings> mappings{};
};

// Never destroyed, so that a call from a static destructor still finds it.
PageCache& cache() {
  static PageCache* const instance = new PageCache;
  return *instance;
}

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* takePages(std::size_t bytes, std::size_t& mappedBytes, bool anyLarger) {
  mappedBytes = 0;
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  const std::size_t length = roundUp(bytes, bytes >= kLargePageBytes ? kLargePageBytes : kPageUnit);
  {
    // The smallest cached mapping that holds the request (without wasting more than half
    // of itself, unless any will do).
    PageCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    Cached* best = nullptr;
    for (Cached& m : c.mappings) {
      if (m.data != nullptr && m.bytes >= length && (anyLarger || m.bytes / 2 <= length) &&
          (best == nullptr || m.bytes < best->bytes))
        best = &m;
    }
    if (best != nullptr) {
      void* const data = best->data;
      mappedBytes = best->bytes;
      *best = Cached{};
      return data;
    }
  }
  void* const data = mapSystemPages(length, length >= kLargePageBytes);
  if (data != nullptr) mappedBytes = length;
  return data;
}

void givePages(void* data, std::size_t mappedBytes) {
  if (data == nullptr) return;
  if (mappedBytes <= kCachedPageBytes) {
    PageCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    std::size_t cachedBytes = 0;
    Cached* freeSlot = nullptr;
    for (Cached& m : c.mappings) {
      cachedBytes += m.bytes;
      if (m.data == nullptr && freeSlot == nullptr) freeSlot = &m;
    }
    if (freeSlot != nullptr && cachedBytes + mappedBytes <= kCachedPageBytes) {
      *freeSlot = Cached{data, mappedBytes};
      return;
    }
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
  std::array<Cached, kCachedMappings> dropped;
  {
    PageCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    dropped = c.mappings;
    c.mappings = {};
  }
  for (const Cached& m : dropped)
    if (m.data != nullptr) unmapSystemPages(m.data, m.bytes);
}

}  // namespace cssfilter::platform
