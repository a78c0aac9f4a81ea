// Probing caller memory before use. Never crashes and raises no signal: a pointer that
// cannot be read or written is reported, as the Windows probes report it.
#pragma once

#include <cstddef>

#include "platform/page_memory.h"

namespace cssfilter::platform {

// True when any of the `bytes` bytes at `address` cannot be read (null included when
// bytes > 0). Zero bytes are always readable.
bool isBadReadPtr(const void* address, std::size_t bytes);
// True when any of the `bytes` bytes at `address` cannot be written.
bool isBadWritePtr(void* address, std::size_t bytes);
// True when the zero-terminated text at `text` cannot be read up to its terminator or up
// to `maxBytes` bytes, whichever comes first. No conversion uses it (the import copies its
// text with copyTerminated); kept with its tests as the third of the system's probes.
bool isBadStringPtr(const char* text, std::size_t maxBytes);

// Copies caller memory that another thread may protect, free or change meanwhile: every
// byte the copy holds comes from one read, by a copy that reports memory it cannot read
// instead of faulting, so nothing is read again after it was checked.
//
// Copies the `bytes` bytes at `address` to `copy` up to the first byte that cannot be read
// and returns how many were copied (`bytes` when all of them could be read).
std::size_t copyReadablePrefix(void* copy, const void* address, std::size_t bytes);
// Copies the `bytes` bytes at `address` to `copy`; false when any of them cannot be read
// (what `copy` then holds is of no meaning). No conversion uses it; its tests do.
bool copyReadable(void* copy, const void* address, std::size_t bytes);
// Copies the text at `text` up to its terminator, a zero unit of `unitBytes` bytes (1 or 2)
// at a multiple of `unitBytes` from `text`, into `copy`, which grows as it needs: gives in
// `bytes` how many bytes the text takes before its terminator, and the copy holds them
// followed by a zero byte. False when the text cannot be read up to its terminator, what
// the copy holds then being of no meaning; throws std::bad_alloc when the system has no
// room for the copy.
// Memory is read in pieces of a page or more, and never beyond the piece that holds the
// terminator.
bool copyTerminated(const void* text, std::size_t unitBytes, GrowingPages& copy, std::size_t& bytes);

}  // namespace cssfilter::platform
