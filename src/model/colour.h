// Colour values: names, system colour names, "#rgb", "#rrggbb" and rgb() forms, parsed into
// the host's 32-bit 0x00BBGGRR value.
#pragma once

#include <cstdint>
#include <string_view>

namespace cssfilter {

inline constexpr std::uint32_t kNotAColour = 0xFFFFFFFF;

// The colour value of `text`, or kNotAColour.
std::uint32_t parseColour(std::string_view text);
// True when `lowerCaseName` is a key of the colour table (the 147 named colours and the
// 26 system colour names).
bool isColourName(std::string_view lowerCaseName);

}  // namespace cssfilter
