// The GlobalAlloc family of the public header, for hosts off Windows: they make the
// documents they pass in, and read and free the blocks they receive, with these. Each
// forwards to the library's own global memory, so handles from either side are the same.
#include "cssfilter/cssfilter.h"
#include "platform/global_memory.h"

namespace platform = cssfilter::platform;

extern "C" {

CSSFILTER_API HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes) {
  return platform::globalAlloc(flags, bytes);
}

CSSFILTER_API HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, unsigned int flags) {
  return platform::globalReAlloc(block, bytes, flags);
}

CSSFILTER_API void* GlobalLock(HGLOBAL block) { return platform::globalLock(block); }

CSSFILTER_API int GlobalUnlock(HGLOBAL block) { return platform::globalUnlock(block) ? 1 : 0; }

CSSFILTER_API size_t GlobalSize(HGLOBAL block) { return platform::globalSize(block); }

CSSFILTER_API HGLOBAL GlobalFree(HGLOBAL block) { return platform::globalFree(block); }

}  // extern "C"
