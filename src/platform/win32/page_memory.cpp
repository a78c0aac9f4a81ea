// Page mappings on Windows: committed virtual memory. Large pages there need a privilege a
// filter does not hold, so a large mapping is an ordinary one; instead it reserves address
// space well beyond what it commits, so that it grows by committing the pages after it in
// place rather than by a copy into a new mapping.
#include "platform/page_memory.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {
namespace {

// The address space a large mapping reserves: only address space, which a 64-bit process
// has in plenty; a text that outgrows it is copied into a mapping twice its size.
constexpr std::size_t kLargeReservationBytes = std::size_t{1} << 30;

}  // namespace

void* mapSystemPages(std::size_t bytes, bool largePages) {
  if (!largePages || bytes >= kLargeReservationBytes)
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  void* const reserved = VirtualAlloc(nullptr, kLargeReservationBytes, MEM_RESERVE, PAGE_NOACCESS);
  if (reserved == nullptr) return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (VirtualAlloc(reserved, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(reserved, 0, MEM_RELEASE);
    return nullptr;
  }
  return reserved;
}

void unmapSystemPages(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }

void* resizeSystemPages(void* data, std::size_t bytes, std::size_t newBytes) {
  // In place where the pages after the mapping are reserved for it.
  void* const after = static_cast<char*>(data) + bytes;
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(after, &region, sizeof region) == sizeof region && region.State == MEM_RESERVE &&
      region.AllocationBase == data && region.RegionSize >= newBytes - bytes &&
      VirtualAlloc(after, newBytes - bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr)
    return data;
  void* const grown = mapSystemPages(newBytes, true);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, data, bytes);
  unmapSystemPages(data, bytes);
  return grown;
}

}  // namespace cssfilter::platform
