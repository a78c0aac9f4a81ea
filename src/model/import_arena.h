// The memory of one import's style sheet: its arrays, its declaration chunks and the texts
// the reader composes come from a few blocks, the large ones page mappings sized from the
// counts the import makes, and all of it goes at once with the arena. Nothing of it is
// kept after the call but the few mappings the page cache holds for the next one, whose
// bytes every call writes before it reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace cssfilter::flat {

class ImportArena {
 public:
  ImportArena() = default;
  ImportArena(const ImportArena&) = delete;
  ImportArena& operator=(const ImportArena&) = delete;
  ~ImportArena();

  // Makes the allocations to come, `bytes` of them in all (their alignment included),
  // share one block taken now.
  void reserve(std::size_t bytes);
  // Room for `count` objects of `T`, aligned for it and not initialised; throws
  // std::bad_alloc when the system has no memory for it.
  template <typename T>
  T* allocate(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kAlignment);
    if (count > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocateBytes(count * sizeof(T)));
  }
  // Every allocation starts at a multiple of this.
  static constexpr std::size_t kAlignment = 16;

 private:
  struct Block {
    void* data = nullptr;
    std::size_t bytes = 0;
    bool pages = false;  // a page mapping; else from operator new
  };
  void* allocateBytes(std::size_t bytes);
  void takeBlock(std::size_t bytes);

  std::vector<Block> blocks_;
  std::uintptr_t next_ = 0, end_ = 0;  // the free part of the last block
  std::size_t nextBlockBytes_ = 0;     // the least size of the next block taken
};

// A standard allocator over an arena, for the style sheet's vectors: what a vector frees
// as it grows stays in the arena until the arena goes, which the growth's doubling bounds
// by the size the vector reaches.
template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  explicit ArenaAllocator(ImportArena& arena) : arena_(&arena) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(std::size_t count) { return arena_->allocate<T>(count); }
  void deallocate(T*, std::size_t) noexcept {}
  ImportArena* arena() const { return arena_; }
  friend bool operator==(const ArenaAllocator& a, const ArenaAllocator& b) { return a.arena_ == b.arena_; }

 private:
  ImportArena* arena_;
};

template <typename T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

}  // namespace cssfilter::flat
