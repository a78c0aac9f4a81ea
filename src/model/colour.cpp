// Colour values: the colour table and the parsing of colour texts.
#include "model/colour.h"

#include <array>
#include <cstddef>

#include "model/colour_table.h"
#include "platform/user_interface.h"
#include "vocabulary/char_class.h"
#include "vocabulary/colour_names.h"
#include "vocabulary/text.h"

namespace cssfilter {
namespace {

// "#rrggbb" for a 0x00BBGGRR colour, lower-case digits with leading zeros.
std::array<char, 7> hexTextOf(std::uint32_t colour) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 7> text{'#'};
  for (std::size_t component = 0; component < 3; ++component) {
    const std::uint32_t byte = (colour >> (8 * component)) & 0xFF;
    text[1 + 2 * component] = kDigits[byte >> 4];
    text[2 + 2 * component] = kDigits[byte & 0xF];
  }
  return text;
}

// The colour names with the text of each: a named colour's own, a system colour's as the
// platform gives it when the table is built.
class ColourTable {
 public:
  ColourTable() {
    std::size_t system = 0;
    for (std::size_t i = 0; i < kColourNames.size(); ++i) {
      const ColourName& c = kColourNames[i];
      std::string_view text = c.text;
      if (c.systemIndex >= 0) {
        systemTexts_[system] = hexTextOf(platform::systemColour(c.systemIndex));
        text = std::string_view(systemTexts_[system].data(), systemTexts_[system].size());
        ++system;
      }
      entries_[i] = {c.name, text, c.systemIndex};
    }
  }

  const ColourTableEntry* find(std::string_view lowerCaseName) const {
    const int position = colourNamePosition(lowerCaseName);
    return position < 0 ? nullptr : &entries_[static_cast<std::size_t>(position)];
  }

  std::span<const ColourTableEntry> entries() const { return entries_; }

 private:
  std::array<std::array<char, 7>, kSystemColourCount> systemTexts_{};
  std::array<ColourTableEntry, kColourNames.size()> entries_{};
};

// Built while the library loads, so the system colours are those of that moment; only
// read afterwards, by any thread.
const ColourTable kColourTable;

// Six characters read as one base-16 number up to the first that is not a hex digit; the
// digits read so far make the number, whose bytes are red, green, blue from the top.
std::uint32_t hexColour(std::string_view six) {
  std::uint32_t number = 0;
  for (char c : six) {
    if (!isHexDigit(c)) break;
    number = number * 16 + hexDigitValue(c);
  }
  return ((number >> 16) & 0xFF) + ((number >> 8) & 0xFF) * 256 + (number & 0xFF) * 65536;
}

// "#rrggbb", or "#rgb" with each digit doubled.
std::uint32_t hashForm(std::string_view text) {
  if (text.size() == 7) return hexColour(text.substr(1));
  if (text.size() == 4) {
    const char six[6] = {text[1], text[1], text[2], text[2], text[3], text[3]};
    return hexColour(std::string_view(six, 6));
  }
  return kNotAColour;
}

// Three components after "rgb(": integers 0 to 255, or, when the first has a "%" or a
// fraction, percentages of 255 for all three. Digit runs saturate rather than wrap: the
// numerator stops growing at 10^13 and a fraction contributes at most seven digits. Every
// text whose figures fit in 32 bits gets exactly the value of plain 32-bit arithmetic;
// longer runs get the value they mean (a huge component clamps to 255) instead of a
// wrapped one, and the divisor can never become zero.
std::uint32_t rgbForm(std::string_view text) {
  constexpr std::uint64_t kNumberCap = 10'000'000'000'000;
  constexpr std::uint64_t kDivisorCap = 1'000'000'000;
  const std::size_t size = text.size();
  std::size_t position = 0;
  bool percent = false;
  std::uint32_t result = 0;
  const auto addDigit = [&](std::uint64_t number, char c) {
    const std::uint64_t next = number * 10 + static_cast<std::uint64_t>(c - '0');
    return next < kNumberCap ? next : kNumberCap;
  };
  for (int i = 0; i < 3; ++i) {
    while (position < size && isWhiteSpace(text[position])) ++position;
    if (position >= size || !isDigit(text[position])) return kNotAColour;
    std::uint64_t numerator = 0;
    std::uint64_t divisor = 100;
    while (position < size && isDigit(text[position])) numerator = addDigit(numerator, text[position++]);
    if (position >= size) return kNotAColour;
    if (text[position] == '.') {
      if (i == 0) {
        percent = true;
      } else if (!percent) {
        return kNotAColour;
      }
      ++position;
      if (position >= size || !isDigit(text[position])) return kNotAColour;
      for (; position < size && isDigit(text[position]); ++position) {
        if (divisor >= kDivisorCap) continue;
        numerator = addDigit(numerator, text[position]);
        divisor *= 10;
      }
      if (position >= size) return kNotAColour;
    }
    if (text[position] == '%') {
      if (i == 0) {
        percent = true;
      } else if (!percent) {
        return kNotAColour;
      }
      ++position;
    }
    if (percent) numerator = (numerator * 255 + divisor / 2) / divisor;
    const std::uint32_t component = numerator > 255 ? 255 : static_cast<std::uint32_t>(numerator);
    result += component << (8 * i);
    if (i == 2) break;  // what follows the third component is not examined
    while (position < size && isWhiteSpace(text[position])) ++position;
    if (position >= size || text[position] != ',') return kNotAColour;
    ++position;
  }
  return result;
}

}  // namespace

std::span<const ColourTableEntry> colourTableEntries() { return kColourTable.entries(); }

bool isColourName(std::string_view lowerCaseName) { return kColourTable.find(lowerCaseName) != nullptr; }

std::uint32_t parseColour(std::string_view text) {
  // Trailing white space goes; leading white space stays and makes the text no colour.
  const std::string_view trimmed = trimmedRight(text);
  if (trimmed.empty()) return kNotAColour;
  if (trimmed[0] == '#') return hashForm(trimmed);
  char buffer[kLongestColourName];
  if (const std::string_view name = foldedInto(trimmed, buffer); !name.empty()) {
    if (const ColourTableEntry* entry = kColourTable.find(name)) return hashForm(entry->text);
  }
  // rgb() in any letter case; the components are digits, so folding them changes nothing.
  if (trimmed.size() >= 4 && equalsFolded(trimmed.substr(0, 4), "rgb(")) return rgbForm(trimmed.substr(4));
  return kNotAColour;
}

}  // namespace cssfilter
