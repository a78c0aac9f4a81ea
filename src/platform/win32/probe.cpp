// Probing caller memory on Windows: the system's probes.
#include "platform/probe.h"

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

bool isBadReadPtr(const void* address, std::size_t bytes) { return IsBadReadPtr(address, bytes) != 0; }

bool isBadWritePtr(void* address, std::size_t bytes) { return IsBadWritePtr(address, bytes) != 0; }

bool isBadStringPtr(const char* text, std::size_t maxBytes) { return IsBadStringPtrA(text, maxBytes) != 0; }

}  // namespace cssfilter::platform
