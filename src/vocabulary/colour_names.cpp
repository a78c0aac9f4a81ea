// The index of the colour names, built at compile time.
#include "vocabulary/colour_names.h"

namespace cssfilter {
namespace {

// Keeps the order of kColourNames, so a position found through this array is valid there too. The
// index stores positions only, which is why each find needs the array again.
constexpr std::array<std::string_view, kColourNames.size()> kNames = [] {
  std::array<std::string_view, kColourNames.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kColourNames[i].name;
  return names;
}();

constexpr HashIndex<1024> kColourIndex(kNames, 3);
static_assert(kColourIndex.longestProbe() <= 2, "a colour name is found within two slots");
// Together 173 names, within the 512 that an index of 1024 slots accepts.
static_assert(kNamedColourCount == 147 && kSystemColourCount == 26);

}  // namespace

int colourNamePosition(std::string_view lowerCaseName) {
  if (lowerCaseName.size() > kLongestColourName) return -1;
  return kColourIndex.find(kNames, lowerCaseName);
}

}  // namespace cssfilter
