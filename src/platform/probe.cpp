// The copies of caller memory that both platforms build on their own copyReadablePrefix.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/large_pages.h"
#include "platform/probe.h"

namespace cssfilter::platform {
namespace {

// A text is read a piece at a time, each piece ending at a multiple of kPieceBytes in the
// address space: a multiple of every page size, so a piece never ends inside a page and
// the bytes read beyond a terminator never leave the piece that holds it.
constexpr std::uintptr_t kPieceBytes = 64 * 1024;
// The copy collects pieces in chunks, small first, so that a short text costs a short
// allocation and a long one is copied into place once at the end. After the first, chunks
// double from 1 MiB up to 16 MiB: a long text takes few of them, and the later ones are
// large enough to be backed by large pages.
constexpr std::size_t kFirstChunkBytes = 64 * 1024;
constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr std::size_t kLastChunkBytes = 16 * 1024 * 1024;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Searches bytes [scanned, filled) of `bytes` for a zero unit of `unitBytes` bytes at a
// multiple of `unitBytes`: gives its offset, or moves `scanned` to the first unit not yet
// wholly read and gives kNotFound.
std::size_t findTerminator(const char* bytes, std::size_t& scanned, std::size_t filled,
                           std::size_t unitBytes) {
  if (unitBytes == 1) {
    const void* zero = std::memchr(bytes + scanned, 0, filled - scanned);
    if (zero != nullptr) return static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    scanned = filled;
    return kNotFound;
  }
  for (; scanned + 2 <= filled; scanned += 2) {
    if (bytes[scanned] == 0 && bytes[scanned + 1] == 0) return scanned;
  }
  return kNotFound;
}

}  // namespace

bool copyReadable(void* copy, const void* address, std::size_t bytes) {
  return copyReadablePrefix(copy, address, bytes) == bytes;
}

bool copyTerminated(const void* text, std::size_t unitBytes, std::string& copy) {
  copy.clear();
  if (text == nullptr || (unitBytes != 1 && unitBytes != 2)) return false;
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t filled = 0;
  };
  std::vector<Chunk> chunks;
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(text);
  bool terminated = false;
  std::size_t textBytes = 0;   // bytes before the terminator, once it is found
  std::size_t chunkStart = 0;  // offset in the text of the last chunk's first byte
  std::size_t capacity = 0;    // of the last chunk
  std::size_t scanned = 0;     // bytes of the last chunk searched for the terminator
  while (!terminated) {
    if (chunks.empty() || chunks.back().filled == capacity) {
      if (!chunks.empty()) chunkStart += capacity;
      // Every chunk size is even, so a unit never straddles two chunks.
      capacity =
          chunks.empty() ? kFirstChunkBytes : std::min(kLastChunkBytes, std::max(kChunkBytes, 2 * capacity));
      chunks.push_back(Chunk{std::make_unique_for_overwrite<char[]>(capacity), 0});
      adviseLargePages(chunks.back().bytes.get(), capacity);
      scanned = 0;
    }
    Chunk& chunk = chunks.back();
    // Up to the next piece boundary; at the top of the address space, up to its end.
    const std::uintptr_t toBoundary = kPieceBytes - address % kPieceBytes;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintptr_t>(toBoundary, capacity - chunk.filled));
    const std::size_t got =
        copyReadablePrefix(chunk.bytes.get() + chunk.filled, reinterpret_cast<const void*>(address), want);
    chunk.filled += got;
    const std::size_t end = findTerminator(chunk.bytes.get(), scanned, chunk.filled, unitBytes);
    if (end != kNotFound) {
      terminated = true;
      textBytes = chunkStart + end;
      break;
    }
    if (got < want) return false;  // unreadable before the terminator
    address += got;
    if (address == 0) return false;  // ran off the top of the address space
  }
  copy.reserve(textBytes);
  adviseLargePages(copy.data(), textBytes);
  for (Chunk& chunk : chunks) {
    const std::size_t take = std::min(chunk.filled, textBytes - copy.size());
    copy.append(chunk.bytes.get(), take);
    chunk.bytes.reset();
  }
  return true;
}

}  // namespace cssfilter::platform
