// Number texts built on std::to_chars and integer arithmetic, which never consult the locale.
#include "export/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace cssfilter {
namespace {

// Twips below this magnitude are at most 9999.95 points: six significant digits at most,
// so the general notation writes them exactly and without an exponent.
constexpr std::int32_t kExactPointsBound = 200000;

char* putUnit(char* out, const char (&unit)[3]) {
  out[0] = unit[0];
  out[1] = unit[1];
  return out + 2;
}

}  // namespace

char* writeGeneralNumber(char* out, double value) {
  // Six significant digits in general form is the "%g" conversion, trailing zeros and a
  // trailing decimal point removed, with at least two exponent digits.
  const auto result = std::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::general, 6);
  if (result.ec != std::errc()) {  // cannot happen: any %.6g text is shorter
    *out = '0';
    return out + 1;
  }
  return result.ptr;
}

char* writePoints(char* out, std::int32_t twips) {
  if (twips <= -kExactPointsBound || twips >= kExactPointsBound)
    return putUnit(writeGeneralNumber(out, twips / 20.0), "pt");
  // A twentieth is a multiple of 0.05, so the text is the whole points and at most two
  // decimals, the second one only when it is 5.
  if (twips < 0) *out++ = '-';
  const std::int32_t magnitude = twips < 0 ? -twips : twips;
  out = std::to_chars(out, out + kNumberTextCapacity, magnitude / 20).ptr;
  const std::int32_t hundredths = (magnitude % 20) * 5;
  if (hundredths != 0) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) *out++ = '5';
  }
  return putUnit(out, "pt");
}

char* writePixels(char* out, std::int32_t twips, int pixelsPerInch) {
  const double pixels = static_cast<double>(twips) * pixelsPerInch / 1440.0;
  const double rounded = std::trunc(pixels > 0 ? pixels + 0.5 : pixels - 0.5);
  // Twips and resolutions are both 32-bit, so |rounded| stays far below 2^63.
  out = std::to_chars(out, out + kNumberTextCapacity, static_cast<std::int64_t>(rounded)).ptr;
  return putUnit(out, "px");
}

char* writePercent(char* out, std::int32_t percent) {
  out = std::to_chars(out, out + kNumberTextCapacity, percent).ptr;
  *out = '%';
  return out + 1;
}

char* writeHexColour(char* out, std::uint32_t colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out++ = '#';
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned byte = (colour >> shift) & 0xFFu;
    *out++ = kHex[byte >> 4];
    *out++ = kHex[byte & 0x0Fu];
  }
  return out;
}

}  // namespace cssfilter
