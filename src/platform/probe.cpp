// The copies of caller memory that both platforms build on their own copyReadablePrefix.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/page_memory.h"
#include "platform/probe.h"

namespace cssfilter::platform {
namespace {

// A text is read a piece at a time, each piece ending at a multiple of kPieceBytes in the
// address space: a multiple of every page size, so a piece never ends inside a page and
// the bytes read beyond a terminator never leave the piece that holds it.
constexpr std::uintptr_t kPieceBytes = 64 * 1024;
// The copy starts in this much room and at least doubles it as it grows (its pages move,
// natively, rather than its bytes).
constexpr std::size_t kFirstCopyBytes = 64 * 1024;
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

bool copyTerminated(const void* text, std::size_t unitBytes, GrowingPages& copy, std::size_t& bytes) {
  bytes = 0;
  if (text == nullptr || (unitBytes != 1 && unitBytes != 2)) return false;
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(text);
  std::size_t filled = 0;   // bytes copied
  std::size_t scanned = 0;  // bytes searched for the terminator
  for (;;) {
    // Room for a zero byte after whatever the next piece brings, so that the copy can end
    // in one.
    if (copy.capacity() < filled + 2 && !copy.grow(std::max(kFirstCopyBytes, filled + 2)))
      throw std::bad_alloc();
    // Up to the next piece boundary; at the top of the address space, up to its end.
    const std::uintptr_t toBoundary = kPieceBytes - address % kPieceBytes;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintptr_t>(toBoundary, copy.capacity() - 1 - filled));
    const std::size_t got =
        copyReadablePrefix(copy.data() + filled, reinterpret_cast<const void*>(address), want);
    filled += got;
    const std::size_t end = findTerminator(copy.data(), scanned, filled, unitBytes);
    if (end != kNotFound) {
      bytes = end;
      copy.data()[end] = 0;
      return true;
    }
    if (got < want) return false;  // unreadable before the terminator
    address += got;
    if (address == 0) return false;  // ran off the top of the address space
  }
}

}  // namespace cssfilter::platform
