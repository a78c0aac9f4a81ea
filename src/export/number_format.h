// The value texts of exported declarations: points, pixels, percentages and colours,
// written into the caller's buffer. None of them consults the C locale, so a host running
// under any locale gets the same text.
#pragma once

#include <cstdint>

namespace cssfilter {

// Room every writer below needs at `out`; none writes a terminator.
inline constexpr int kNumberTextCapacity = 32;

// `value` in general notation with at most six significant digits, exactly as C's "%g"
// writes it in the "C" locale: no trailing zeros, no decimal point for a whole number,
// exponent notation only for magnitudes below 0.0001 or of a million and more ("1e-05",
// "1e+06"). Infinity and NaN come out as "inf", "-inf" and "nan". Returns the end.
char* writeGeneralNumber(char* out, double value);
// A twips value as points: 240 gives "12pt", 250 "12.5pt", 1 "0.05pt", -360 "-18pt".
char* writePoints(char* out, std::int32_t twips);
// A twips value as whole screen pixels at `pixelsPerInch`, rounded half away from zero:
// at 96 per inch, 22 gives "1px" and 23 "2px".
char* writePixels(char* out, std::int32_t twips, int pixelsPerInch);
// A whole number followed by "%": 150 gives "150%".
char* writePercent(char* out, std::int32_t percent);
// A host colour 0x00BBGGRR as "#RRGGBB" in upper-case hex; the top byte is ignored.
char* writeHexColour(char* out, std::uint32_t colour);

}  // namespace cssfilter
