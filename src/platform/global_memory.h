// Movable global memory blocks: the medium in which host documents and results travel.
// On Windows these are the system's blocks; elsewhere the project's own implementation,
// which also backs the GlobalAlloc family exported from the shared library.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

using GlobalHandle = void*;

inline constexpr unsigned kGlobalMoveable = 0x0002;
inline constexpr unsigned kGlobalZeroInit = 0x0040;

// A new block of `bytes` bytes, zero-filled with kGlobalZeroInit; null on failure.
GlobalHandle globalAlloc(unsigned flags, std::size_t bytes);
// Resizes a block; the handle returned may differ from the one given. Grown bytes are zero
// with kGlobalZeroInit. Null on failure, in which case the old block is left as it was.
GlobalHandle globalReAlloc(GlobalHandle block, std::size_t bytes, unsigned flags);
// The block's address, counting one more lock; null for an invalid handle or on failure.
void* globalLock(GlobalHandle block);
// Removes one lock; true while the block stays locked.
bool globalUnlock(GlobalHandle block);
// The block's size in bytes; 0 for an invalid handle.
std::size_t globalSize(GlobalHandle block);
// Frees the block; null on success, the handle itself on failure.
GlobalHandle globalFree(GlobalHandle block);

}  // namespace cssfilter::platform
