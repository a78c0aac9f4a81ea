// The export's two outputs.
#include "export/text_outputs.h"

#include <algorithm>
#include <cstring>

#include "format/filter_failure.h"

namespace cssfilter {
namespace {

constexpr unsigned kBlockFlags = platform::kGlobalMoveable | platform::kGlobalZeroInit;
// The memory block grows ahead of the text and is cut to the text's size once at the end;
// the caller sees only the final block. Its first growth makes it as large as the host's
// document, and at least this size; a text that outgrows that doubles it. Growing it by
// exactly each flush would copy the whole text again at every flush where the system
// moves the block, which makes a long export quadratic in its length; and growing it by
// doubling from 64 KiB copied the text of a 64,000-style export about once more under
// Wine, a byte at a time, into fresh memory each time: 16 times the styles took 19.4 times
// as long there (16.3 sized from the document). A record's text is rarely longer than the
// record (the styles of a 64,000-style document give 0.79 bytes of text per byte), and
// the block is never more than the document the host already holds.
constexpr std::size_t kFirstCapacity = 64 * 1024;
// The byte count reported to the host is 32 bits wide: no text is longer.
constexpr std::size_t kLargestText = UINT32_MAX;

}  // namespace

void FileOutput::open() {
  if (!platform::setEndOfFile(file_)) failWith(FILTER_OUTPUT_FAILED);
}

void FileOutput::deliver(const char* text, std::uint32_t bytes) {
  // The byte count reported to the host is 32 bits wide.
  if (bytes > UINT32_MAX - deliveredBytes_) failWith(FILTER_OUTPUT_FAILED);
  std::uint32_t written = 0;
  if (!platform::writeFile(file_, text, bytes, written) || written != bytes) failWith(FILTER_OUTPUT_FAILED);
  deliveredBytes_ += bytes;
}

void MemoryOutput::open(std::size_t documentBytes) {
  documentBytes_ = documentBytes;
  block_ = platform::globalAlloc(kBlockFlags, 1);
  if (block_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  capacity_ = 1;
}

void MemoryOutput::deliver(const char* text, std::uint32_t bytes) {
  // The byte count reported to the host is 32 bits wide.
  if (bytes > UINT32_MAX - deliveredBytes_) failWith(FILTER_OUT_OF_MEMORY);
  const std::size_t needed = std::size_t{deliveredBytes_} + bytes + 1;
  if (needed > capacity_) {
    const std::size_t firstCapacity = std::max(kFirstCapacity, std::min(documentBytes_, kLargestText));
    const std::size_t capacity = std::max({needed, 2 * capacity_, firstCapacity});
    // On failure the old block stays held and the release frees it.
    const platform::GlobalHandle grown = platform::globalReAlloc(block_, capacity, kBlockFlags);
    if (grown == nullptr) failWith(FILTER_OUT_OF_MEMORY);
    block_ = grown;
    capacity_ = capacity;
  }
  data_ = platform::globalLock(block_);
  if (data_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  // The growth is zero-filled and nothing is written beyond the text, so the byte after
  // the text stays zero.
  std::memcpy(static_cast<char*>(data_) + deliveredBytes_, text, bytes);
  platform::globalUnlock(block_);
  data_ = nullptr;
  deliveredBytes_ += bytes;
}

platform::GlobalHandle MemoryOutput::handOver() {
  const std::size_t exact = std::size_t{deliveredBytes_} + 1;
  if (capacity_ != exact) {
    const platform::GlobalHandle trimmed = platform::globalReAlloc(block_, exact, kBlockFlags);
    if (trimmed == nullptr) failWith(FILTER_OUT_OF_MEMORY);
    block_ = trimmed;
    capacity_ = exact;
  }
  const platform::GlobalHandle block = block_;
  block_ = nullptr;
  return block;
}

void MemoryOutput::release() noexcept {
  if (block_ == nullptr) return;
  if (data_ != nullptr) {
    platform::globalUnlock(block_);
    data_ = nullptr;
  }
  platform::globalFree(block_);
  block_ = nullptr;
}

}  // namespace cssfilter
