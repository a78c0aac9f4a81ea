// Global memory blocks off Windows: movable blocks behind opaque handles, with lock counts,
// kept in a registry of live handles so that a stale or made-up handle is refused instead of
// followed.
//
// Behaviour the callers rely on, as Windows gives it:
// - A movable block's handle is not its address; GlobalLock gives the address. A handle is
//   never reused, so a freed handle stays invalid for the life of the process.
// - A fixed block (flags without GMEM_MOVEABLE) is its own address and has no lock count:
//   locking it gives that address and unlocking it reports it still locked.
// - A movable block of zero bytes is "discarded": it has a handle and size 0, and cannot be
//   locked until it is reallocated to a non-zero size.
// - Resizing may move an unlocked movable block, and any block when GMEM_MOVEABLE is passed.
//   A locked movable block resized with GMEM_MOVEABLE therefore succeeds and moves: its lock
//   count stays with the handle and the address from the earlier GlobalLock is no longer
//   valid, so the caller locks again. Without that flag a locked or fixed block can only
//   shrink in place; growing it fails.
// - GlobalFree frees a block whatever its lock count.
//
// Small movable blocks are resized with realloc, which under the address sanitizer always
// moves the data, so a caller keeping a stale address is caught there. Movable blocks of a
// megabyte or more live in mappings of their own, in steps of 2 MiB and advised for huge
// pages, so that where the system allows filling one takes a page fault per 2 MiB rather
// than per 4 KiB; they grow with mremap, which moves pages instead of copying bytes, and
// the zeros a zero-filled growth asks for are the fresh pages' own. Bytes not zero-filled
// on request hold 0xCD, so a caller relying on zeros it did not ask for is caught by the
// tests rather than by a host.
#include "platform/global_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/fault_injection.h"

namespace cssfilter::platform {
namespace {

// Changes a block's attributes only; the size argument is ignored.
constexpr unsigned kGlobalModify = 0x0080;
// Every size the host format stores is 32 bits, so no block needs to be larger. Larger
// requests fail, as an impossible request fails on Windows, without asking the allocator.
constexpr std::size_t kLargestBlock = 0xFFFFFFFFu;
constexpr unsigned char kUninitialisedByte = 0xCD;
// Movable blocks of this size or more are mappings of their own, whose lengths are
// multiples of the huge page size.
constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kMappingStep = std::size_t{2} << 20;

struct Block {
  unsigned char* data = nullptr;  // null only for a discarded movable block
  std::size_t size = 0;
  // For a block in a mapping of its own: the mapping's length, and how far bytes have ever
  // been part of the block; beyond that the mapping's pages are still as fresh, zero.
  std::size_t mapped = 0;
  std::size_t used = 0;
  unsigned lockCount = 0;
  bool fixed = false;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, Block> blocks;
  // Movable handles are (serial << 4) | 8: never null, never an address malloc returns
  // (those are 16-byte aligned), never reused.
  std::uintptr_t nextSerial = 1;
};

// Never destroyed, so that a host freeing blocks from its own exit handlers still finds it.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

std::uintptr_t keyOf(GlobalHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Storage of at least one byte, so that a fixed block of size 0 still has a unique address.
unsigned char* newStorage(std::size_t bytes) {
  return static_cast<unsigned char*>(std::malloc(bytes == 0 ? 1 : bytes));
}

void fillNew(unsigned char* data, std::size_t from, std::size_t to, unsigned flags) {
  if (to > from) std::memset(data + from, (flags & kGlobalZeroInit) ? 0 : kUninitialisedByte, to - from);
}

std::size_t mappingLength(std::size_t bytes) {
  return (bytes + kMappingStep - 1) / kMappingStep * kMappingStep;
}

void adviseHugePages(unsigned char* data, std::size_t length) {
#ifdef MADV_HUGEPAGE
  madvise(data, length, MADV_HUGEPAGE);  // only advice: a system without huge pages ignores it
#else
  (void)data;
  (void)length;
#endif
}

// A fresh mapping for a block of `bytes` bytes; its pages are zero.
unsigned char* newMapping(std::size_t bytes, std::size_t& length) {
  length = mappingLength(bytes);
  void* const data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  adviseHugePages(static_cast<unsigned char*>(data), length);
  return static_cast<unsigned char*>(data);
}

void freeStorage(Block& block) {
  if (block.mapped != 0)
    munmap(block.data, block.mapped);
  else
    std::free(block.data);
  block.data = nullptr;
  block.mapped = 0;
  block.used = 0;
}

// Makes the bytes [from, to) of a mapped block what `flags` ask for; bytes the block has
// never held are zero already.
void fillMapped(Block& block, std::size_t from, std::size_t to, unsigned flags) {
  if (flags & kGlobalZeroInit) {
    fillNew(block.data, from, std::min(to, block.used), flags);
  } else {
    fillNew(block.data, from, to, flags);
  }
  block.used = std::max(block.used, to);
}

// Resizes the storage of a movable block that may move to `bytes` (more than 0) bytes.
bool resizeMovable(Block& block, std::size_t bytes, unsigned flags) {
  const std::size_t kept = std::min(bytes, block.size);
  if (block.mapped == 0 && bytes < kMappedBlockBytes) {
    // A discarded block's null data makes this a fresh allocation.
    auto* resized = static_cast<unsigned char*>(std::realloc(block.data, bytes));
    if (resized == nullptr) return false;
    fillNew(resized, kept, bytes, flags);
    block.data = resized;
  } else if (block.mapped == 0) {
    std::size_t length = 0;
    unsigned char* const mapped = newMapping(bytes, length);
    if (mapped == nullptr) return false;
    if (kept > 0) std::memcpy(mapped, block.data, kept);
    std::free(block.data);
    block.data = mapped;
    block.mapped = length;
    block.used = kept;
    fillMapped(block, kept, bytes, flags);
  } else {
    const std::size_t length = mappingLength(bytes);
    if (length != block.mapped) {
      void* const moved = mremap(block.data, block.mapped, length, MREMAP_MAYMOVE);
      if (moved == MAP_FAILED) return false;
      block.data = static_cast<unsigned char*>(moved);
      if (length > block.mapped) adviseHugePages(block.data, length);
      block.mapped = length;
      block.used = std::min(block.used, length);
    }
    fillMapped(block, kept, bytes, flags);
  }
  block.size = bytes;
  return true;
}

Block* find(Registry& r, GlobalHandle handle) {
  if (handle == nullptr) return nullptr;
  auto it = r.blocks.find(keyOf(handle));
  return it == r.blocks.end() ? nullptr : &it->second;
}

GlobalHandle allocLocked(Registry& r, unsigned flags, std::size_t bytes) {
  Block block;
  block.fixed = (flags & kGlobalMoveable) == 0;
  if (block.fixed) {
    block.size = bytes;
    block.data = newStorage(bytes);
    if (block.data == nullptr) return nullptr;
    fillNew(block.data, 0, bytes, flags);
  } else if (bytes > 0 && !resizeMovable(block, bytes, flags)) {
    return nullptr;
  }
  std::uintptr_t key = 0;
  if (block.fixed) {
    key = reinterpret_cast<std::uintptr_t>(block.data);
  } else {
    if (r.nextSerial > (UINTPTR_MAX >> 4)) {
      freeStorage(block);
      return nullptr;
    }
    key = (r.nextSerial++ << 4) | 8;
  }
  try {
    if (!r.blocks.emplace(key, block).second) {
      freeStorage(block);
      return nullptr;
    }
  } catch (...) {
    freeStorage(block);
    return nullptr;
  }
  return reinterpret_cast<GlobalHandle>(key);
}

GlobalHandle reAllocLocked(Registry& r, GlobalHandle handle, std::size_t bytes, unsigned flags) {
  Block* block = find(r, handle);
  if (block == nullptr) return nullptr;
  if (flags & kGlobalModify) return handle;
  if (bytes == block->size) return handle;

  const bool mayMove = (flags & kGlobalMoveable) != 0 || (!block->fixed && block->lockCount == 0);
  if (!block->fixed && bytes == 0) {
    // Shrinking a movable block to nothing discards it; a locked one is in use.
    if (block->lockCount > 0) return nullptr;
    freeStorage(*block);
    block->size = 0;
    return handle;
  }
  if (!mayMove) {
    if (bytes > block->size) return nullptr;
    block->size = bytes;
    return handle;
  }

  if (!block->fixed) return resizeMovable(*block, bytes, flags) ? handle : nullptr;
  const std::size_t kept = bytes < block->size ? bytes : block->size;
  // A fixed block is its own handle, so moving it gives it a new one; the old block stays
  // until the new one is registered.
  unsigned char* moved = newStorage(bytes);
  if (moved == nullptr) return nullptr;
  if (kept > 0) std::memcpy(moved, block->data, kept);
  fillNew(moved, kept, bytes, flags);
  Block movedBlock = *block;
  movedBlock.data = moved;
  movedBlock.size = bytes;
  const std::uintptr_t newKey = reinterpret_cast<std::uintptr_t>(moved);
  try {
    if (!r.blocks.emplace(newKey, movedBlock).second) {
      std::free(moved);
      return nullptr;
    }
  } catch (...) {
    std::free(moved);
    return nullptr;
  }
  std::free(block->data);
  r.blocks.erase(keyOf(handle));
  return reinterpret_cast<GlobalHandle>(newKey);
}

}  // namespace

GlobalHandle globalAlloc(unsigned flags, std::size_t bytes) {
  if (fault::shouldFail(fault::Operation::Alloc)) return nullptr;
  if (bytes > kLargestBlock) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return allocLocked(r, flags, bytes);
}

GlobalHandle globalReAlloc(GlobalHandle block, std::size_t bytes, unsigned flags) {
  if (fault::shouldFail(fault::Operation::ReAlloc)) return nullptr;
  if (bytes > kLargestBlock && (flags & kGlobalModify) == 0) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return reAllocLocked(r, block, bytes, flags);
}

void* globalLock(GlobalHandle handle) {
  if (fault::shouldFail(fault::Operation::Lock)) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  Block* block = find(r, handle);
  if (block == nullptr || block->data == nullptr) return nullptr;
  if (!block->fixed) {
    if (block->lockCount == std::numeric_limits<unsigned>::max()) return nullptr;
    ++block->lockCount;
  }
  return block->data;
}

bool globalUnlock(GlobalHandle handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  Block* block = find(r, handle);
  if (block == nullptr) return false;
  if (block->fixed) return true;
  if (block->lockCount == 0) return false;
  --block->lockCount;
  return block->lockCount > 0;
}

std::size_t globalSize(GlobalHandle handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  const Block* block = find(r, handle);
  return block == nullptr ? 0 : block->size;
}

GlobalHandle globalFree(GlobalHandle handle) {
  if (handle == nullptr) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.blocks.find(keyOf(handle));
  if (it == r.blocks.end()) return handle;
  freeStorage(it->second);
  r.blocks.erase(it);
  return nullptr;
}

}  // namespace cssfilter::platform
