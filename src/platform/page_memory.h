// Memory in whole pages straight from the system, for the large buffers of one call, with
// a small cache of them: an import of a few megabytes then finds its pages mapped and in
// the caches instead of having the system clear fresh ones on every call.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

// The most bytes of mappings the cache keeps between calls, and how many mappings.
inline constexpr std::size_t kCachedPageBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kCachedMappings = 2;

// A private read-write mapping of at least `bytes` bytes (more than 0), its length given in
// `mappedBytes`; null when the system refuses. Mappings of 2 MiB or more are multiples of
// it and, where the system gives a filter large pages (not Windows, where they need a
// privilege), start at a multiple of it, advised for them. Its bytes are unspecified: a mapping
// given back may be handed out again as its last user left it, so a caller writes every
// byte before it reads it. A cached mapping is handed out for a request it holds without
// wasting half of itself, or, with `anyLarger`, for any request it holds. Safe to call from
// any thread.
void* takePages(std::size_t bytes, std::size_t& mappedBytes, bool anyLarger = false);
// Gives back a mapping takePages gave. The cache keeps it when that stays within
// kCachedMappings and kCachedPageBytes; otherwise it is unmapped. Safe to call from any
// thread.
void givePages(void* data, std::size_t mappedBytes);
// Pages for a text whose length is known only once it has been read: they grow keeping
// their bytes, natively by moving pages (mremap) rather than copying bytes, on Windows by
// a copy into a mapping twice as large. The first mapping may come from the page cache,
// and the last one goes back to it. Movable, not copyable.
class GrowingPages {
 public:
  GrowingPages() = default;
  GrowingPages(GrowingPages&& other) noexcept : data_(other.data_), bytes_(other.bytes_) {
    other.data_ = nullptr;
    other.bytes_ = 0;
  }
  GrowingPages& operator=(GrowingPages&& other) noexcept;
  ~GrowingPages() { release(); }

  char* data() const { return data_; }
  std::size_t capacity() const { return bytes_; }
  // Makes capacity() at least `bytes`, at least doubling it, keeping the bytes held; false,
  // with nothing changed, when the system refuses.
  bool grow(std::size_t bytes);
  // Gives the pages back; capacity() is 0 after it.
  void release();

 private:
  char* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// Unmaps every cached mapping; for tests that count the process's mappings.
void dropCachedPages();

// The system's own calls under the cache: a fresh mapping of exactly `bytes` bytes (a
// multiple of kPageUnit), or null, which with `largePages` (`bytes` then a multiple of
// kLargePageBytes) starts at a multiple of kLargePageBytes where the system has large
// pages and is advised for them; and its release.
inline constexpr std::size_t kPageUnit = 64 * 1024;
inline constexpr std::size_t kLargePageBytes = 2 * 1024 * 1024;
void* mapSystemPages(std::size_t bytes, bool largePages);
void unmapSystemPages(void* data, std::size_t bytes);
// A mapping of `bytes` bytes from mapSystemPages or takePages made `newBytes` long (more,
// a multiple of kLargePageBytes), its bytes kept; null, with the old one as it was, when
// the system refuses.
void* resizeSystemPages(void* data, std::size_t bytes, std::size_t newBytes);

}  // namespace cssfilter::platform
