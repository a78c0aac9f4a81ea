// Probing caller memory on Windows: the system's probes, and a copy that asks the memory
// manager instead of touching the memory.
#include "platform/probe.h"

#include <cstdint>

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

bool isBadReadPtr(const void* address, std::size_t bytes) { return IsBadReadPtr(address, bytes) != 0; }

bool isBadWritePtr(void* address, std::size_t bytes) { return IsBadWritePtr(address, bytes) != 0; }

bool isBadStringPtr(const char* text, std::size_t maxBytes) { return IsBadStringPtrA(text, maxBytes) != 0; }

namespace {

// Whether committed memory of this protection can be read without a fault. A guard page
// is not: touching it would raise its one-time exception and take the guard away.
bool isReadableProtection(DWORD protection) {
  if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (protection & kReadable) != 0;
}

}  // namespace

std::size_t copyReadablePrefix(void* copy, const void* address, std::size_t bytes) {
  if (bytes == 0 || address == nullptr) return 0;
  const auto first = reinterpret_cast<std::uintptr_t>(address);
  if (bytes - 1 > UINTPTR_MAX - first) bytes = static_cast<std::size_t>(UINTPTR_MAX - first) + 1;
  auto* const out = static_cast<unsigned char*>(copy);
  std::size_t done = 0;
  while (done < bytes) {
    const auto* const at = static_cast<const unsigned char*>(address) + done;
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(at, &region, sizeof region) == 0) return done;
    if (region.State != MEM_COMMIT || !isReadableProtection(region.Protect)) return done;
    const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    const std::uintptr_t inRegion = regionEnd - reinterpret_cast<std::uintptr_t>(at);
    const std::size_t take = inRegion < bytes - done ? static_cast<std::size_t>(inRegion) : bytes - done;
    // ReadProcessMemory on our own process fails rather than faults when the memory was
    // protected or released since the query.
    SIZE_T got = 0;
    const BOOL copied = ReadProcessMemory(GetCurrentProcess(), at, out + done, take, &got);
    done += got <= take ? static_cast<std::size_t>(got) : take;
    if (!copied || got < take) return done;
  }
  return done;
}

}  // namespace cssfilter::platform
