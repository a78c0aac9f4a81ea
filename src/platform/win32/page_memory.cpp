// Page mappings on Windows: committed virtual memory. Large pages there need a privilege a
// filter does not hold, so a large mapping is an ordinary one.
#include "platform/page_memory.h"

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

void* mapSystemPages(std::size_t bytes, bool) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapSystemPages(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }

}  // namespace cssfilter::platform
