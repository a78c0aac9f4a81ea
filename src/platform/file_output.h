// Writing to a file handle the host opened. Off Windows a handle is a file descriptor cast
// to a pointer.
#pragma once

#include <cstdint>

namespace cssfilter::platform {

using FileHandle = void*;

// The all-ones handle value, which selects memory output instead of a file.
inline FileHandle invalidFileHandle() { return reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(-1)); }

// Cuts the file off at its current position; false on failure. The position is unchanged.
bool setEndOfFile(FileHandle file);
// One write of `bytes` bytes at the current position. Returns false when the write fails;
// otherwise true with the number of bytes actually written (possibly fewer) in `written`.
bool writeFile(FileHandle file, const void* data, std::uint32_t bytes, std::uint32_t& written);

}  // namespace cssfilter::platform
