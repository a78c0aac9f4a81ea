// Number texts built on std::to_chars, which never consults the locale.
#include "export/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace cssfilter {
namespace {

template <typename T>
void appendInteger(std::string& text, T value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

}  // namespace

std::string generalNumberText(double value) {
  // Six significant digits in general form is the "%g" conversion, trailing zeros and a
  // trailing decimal point removed, with at least two exponent digits.
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  if (result.ec != std::errc()) return "0";  // cannot happen: 32 bytes hold any %.6g text
  return std::string(digits, result.ptr);
}

std::string pointsText(std::int32_t twips) { return generalNumberText(twips / 20.0) + "pt"; }

std::string pixelsText(std::int32_t twips, int pixelsPerInch) {
  const double pixels = static_cast<double>(twips) * pixelsPerInch / 1440.0;
  const double rounded = std::trunc(pixels > 0 ? pixels + 0.5 : pixels - 0.5);
  // Twips and resolutions are both 32-bit, so |rounded| stays far below 2^63.
  std::string text;
  appendInteger(text, static_cast<std::int64_t>(rounded));
  text += "px";
  return text;
}

std::string percentText(std::int32_t percent) {
  std::string text;
  appendInteger(text, percent);
  text += '%';
  return text;
}

std::string colourText(std::uint32_t colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned byte = (colour >> shift) & 0xFFu;
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0Fu];
  }
  return text;
}

}  // namespace cssfilter
