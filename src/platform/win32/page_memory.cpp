// Page mappings on Windows: committed virtual memory. Large pages there need a privilege a
// filter does not hold, so a large mapping is an ordinary one.
#include "platform/page_memory.h"

#include <cstring>

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

void* mapSystemPages(std::size_t bytes, bool) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapSystemPages(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }

void* resizeSystemPages(void* data, std::size_t bytes, std::size_t newBytes) {
  void* const grown = mapSystemPages(newBytes, true);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, data, bytes);
  unmapSystemPages(data, bytes);
  return grown;
}

}  // namespace cssfilter::platform
