// Probing caller memory before use. Never crashes and raises no signal: a pointer that
// cannot be read or written is reported, as the Windows probes report it.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

// True when any of the `bytes` bytes at `address` cannot be read (null included when
// bytes > 0). Zero bytes are always readable.
bool isBadReadPtr(const void* address, std::size_t bytes);
// True when any of the `bytes` bytes at `address` cannot be written.
bool isBadWritePtr(void* address, std::size_t bytes);
// True when the zero-terminated text at `text` cannot be read up to its terminator or up
// to `maxBytes` bytes, whichever comes first.
bool isBadStringPtr(const char* text, std::size_t maxBytes);

}  // namespace cssfilter::platform
