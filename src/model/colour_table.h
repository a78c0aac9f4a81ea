// The read-only colour table behind parseColour and isColourName. No conversion walks it;
// its tests do. Built while the library loads, never changed afterwards.
#pragma once

#include <span>
#include <string_view>

namespace cssfilter {

struct ColourTableEntry {
  std::string_view name;  // lower case
  std::string_view text;  // "#rrggbb", lower-case hex digits
  int systemIndex;        // the display element of a system colour name; -1 for a named colour
};

// Every entry: the named colours first, then the system colour names, each group in
// alphabetical order.
std::span<const ColourTableEntry> colourTableEntries();

}  // namespace cssfilter
