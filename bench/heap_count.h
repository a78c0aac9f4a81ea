// Live and peak bytes of operator new for the whole program: linking heap_count.cpp
// replaces the global operator new and delete with counting ones.
#pragma once

#include <cstddef>

namespace cssfilter::bench {

// Starts a measurement: the peak restarts from the bytes live now, which it gives back.
std::size_t startHeapPeak();
// The most bytes live at once since startHeapPeak, less what was live when it was called.
std::size_t heapPeakSince(std::size_t start);

}  // namespace cssfilter::bench
