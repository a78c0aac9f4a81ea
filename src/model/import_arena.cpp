// The import's arena: blocks from the page cache from 1 MiB, from operator new below.
#include "model/import_arena.h"

#include <algorithm>

#include "platform/page_memory.h"

namespace cssfilter::flat {
namespace {

// A block below this comes from operator new, which reuses the small blocks of earlier
// calls itself; a mapping of its own would cost a page fault for each page of every call.
constexpr std::size_t kPagesFrom = 1024 * 1024;
// Blocks taken without a reservation start at this size and double up to kLargestGrowth.
constexpr std::size_t kFirstBlockBytes = 64 * 1024;
constexpr std::size_t kLargestGrowth = 8 * 1024 * 1024;

}  // namespace

ImportArena::~ImportArena() {
  for (const Block& block : blocks_) {
    if (block.pages)
      platform::givePages(block.data, block.bytes);
    else
      ::operator delete (block.data, std::align_val_t{kAlignment});
  }
}

void ImportArena::reserve(std::size_t bytes) {
  if (bytes > end_ - next_) takeBlock(bytes);
}

void* ImportArena::allocateBytes(std::size_t bytes) {
  bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  if (bytes > end_ - next_) takeBlock(std::max(bytes, nextBlockBytes_));
  void* const place = reinterpret_cast<void*>(next_);
  next_ += bytes;
  return place;
}

void ImportArena::takeBlock(std::size_t bytes) {
  blocks_.reserve(blocks_.size() + 1);  // so that the block, once taken, is always listed
  Block block;
  if (bytes >= kPagesFrom) {
    block.data = platform::takePages(bytes, block.bytes);
    if (block.data == nullptr) throw std::bad_alloc();
    block.pages = true;
  } else {
    block.data = ::operator new (bytes, std::align_val_t{kAlignment});
    block.bytes = bytes;
  }
  blocks_.push_back(block);
  next_ = reinterpret_cast<std::uintptr_t>(block.data);
  end_ = next_ + block.bytes;
  nextBlockBytes_ = std::min(kLargestGrowth, std::max(kFirstBlockBytes, 2 * nextBlockBytes_));
}

}  // namespace cssfilter::flat
