// Advice for large private buffers that are about to be filled: where the system offers
// large pages, filling such a buffer then takes a page fault per large page rather than
// one per small page.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

// Advises that the whole large pages within [data, data + bytes) be backed by large pages.
// A range too small to hold a few of them is left alone. Only advice: no byte changes, and
// a system without large pages ignores it.
void adviseLargePages(void* data, std::size_t bytes);

}  // namespace cssfilter::platform
