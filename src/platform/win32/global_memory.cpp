// Global memory blocks on Windows: the system's own, with the test-only failure hook in
// front of the calls whose failure paths the tests reach.
#include "platform/global_memory.h"

#include "platform/fault_injection.h"
#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

static_assert(kGlobalMoveable == GMEM_MOVEABLE && kGlobalZeroInit == GMEM_ZEROINIT);

GlobalHandle globalAlloc(unsigned flags, std::size_t bytes) {
  if (fault::shouldFail(fault::Operation::Alloc)) return nullptr;
  return GlobalAlloc(flags, bytes);
}

GlobalHandle globalReAlloc(GlobalHandle block, std::size_t bytes, unsigned flags) {
  if (fault::shouldFail(fault::Operation::ReAlloc)) return nullptr;
  return GlobalReAlloc(block, bytes, flags);
}

void* globalLock(GlobalHandle block) {
  if (fault::shouldFail(fault::Operation::Lock)) return nullptr;
  return GlobalLock(block);
}

bool globalUnlock(GlobalHandle block) { return GlobalUnlock(block) != 0; }

std::size_t globalSize(GlobalHandle block) { return GlobalSize(block); }

GlobalHandle globalFree(GlobalHandle block) { return GlobalFree(block); }

}  // namespace cssfilter::platform
