// The heap bytes the process holds, for tests that show a failing call gives back all it
// took. Counted by the address sanitizer's allocator, so only sanitizer builds can tell.
#pragma once

#include <cstddef>
#include <optional>

namespace cssfilter::testing {

// Bytes allocated and not yet freed; nullopt when the build keeps no such count.
std::optional<std::size_t> heapBytesInUse();

}  // namespace cssfilter::testing
