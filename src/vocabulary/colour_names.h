// The colour names: the 147 named colours with their fixed "#rrggbb" texts, then the 26
// system colour names, each the platform's colour of one display element.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "vocabulary/hash_index.h"

namespace cssfilter {

struct ColourName {
  std::string_view name;  // lower case
  std::string_view text;  // "#rrggbb" of a named colour; empty for a system colour name
  int systemIndex;        // the display element of a system colour name; -1 for a named colour
};

inline constexpr std::array kColourNames = {
#define COLOUR(name, text) ColourName{name, text, -1},
#define SYSTEM_COLOUR(name, index)
#include "vocabulary/colours.def"
#undef SYSTEM_COLOUR
#undef COLOUR
#define COLOUR(name, text)
#define SYSTEM_COLOUR(name, index) ColourName{name, {}, index},
#include "vocabulary/colours.def"
#undef SYSTEM_COLOUR
#undef COLOUR
};

inline constexpr std::size_t kSystemColourCount = [] {
  std::size_t count = 0;
  for (const ColourName& entry : kColourNames) count += entry.systemIndex >= 0 ? 1 : 0;
  return count;
}();
inline constexpr std::size_t kNamedColourCount = kColourNames.size() - kSystemColourCount;

inline constexpr std::size_t kLongestColourName = [] {
  std::size_t longest = 0;
  for (const ColourName& entry : kColourNames)
    longest = entry.name.size() > longest ? entry.name.size() : longest;
  return longest;
}();

// The position in kColourNames of `lowerCaseName`, compared exactly; -1 when it is none. A
// name longer than the longest colour name is refused before it is hashed.
int colourNamePosition(std::string_view lowerCaseName);

}  // namespace cssfilter
