// Lookups of the CSS vocabulary over indexes built at compile time from the .def lists.
#include "vocabulary/vocabulary.h"

#include <bit>
#include <cstring>

namespace cssfilter {
namespace {

// Property names, looked up for every declaration, get a perfect index: each name is in
// the first slot it hashes to. Keywords are found within two slots.
constexpr HashIndex<1024> kPropertyIndex(kPropertyNames, 126);
constexpr HashIndex<1024> kKeywordIndex(kKeywordTexts, 12);
static_assert(kPropertyIndex.longestProbe() == 1, "every property name is in its first slot");
static_assert(kKeywordIndex.longestProbe() <= 2, "a keyword is found within two slots");
static_assert(8 * kPropertyNames.size() <= kPropertyIndex.slots());
static_assert(4 * kKeywordTexts.size() <= kKeywordIndex.slots());

// `text` with A to Z folded to lower case into `buffer`, eight bytes at a time; the empty
// text when it does not fit.
template <std::size_t N>
std::string_view foldedWords(std::string_view text, char (&buffer)[N]) {
  if (text.size() > N) return {};
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  for (std::size_t at = 0; at < text.size(); at += 8) {
    const std::uint64_t word = wordAt(text, at);
    // A byte's high bit after each sum tells whether its low seven bits reach 'A', or pass
    // 'Z'; no sum carries into the next byte. Bytes from 0x80 are never letters.
    const std::uint64_t low = word & ~kHigh;
    const std::uint64_t upper =
        (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~word & kHigh;
    const std::uint64_t folded = word | (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
    const std::size_t bytes = text.size() - at < 8 ? text.size() - at : 8;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(buffer + at, &folded, bytes);
    } else {
      for (std::size_t i = 0; i < bytes; ++i) buffer[at + i] = static_cast<char>(folded >> (8 * i));
    }
  }
  return std::string_view(buffer, text.size());
}

// The .def lists number their entries 1, 2, 3 ... in the order written, which the id
// arrays above rely on.
constexpr bool propertyIdsAreDense() {
  int expected = 1;
#define PROPERTY(id, name, text) \
  if (id != expected++) return false;
#include "vocabulary/properties.def"
#undef PROPERTY
  return true;
}
constexpr bool keywordIdsAreDense() {
  int expected = 1;
#define KEYWORD(id, name, text) \
  if (id != expected++) return false;
#include "vocabulary/keywords.def"
#undef KEYWORD
  return true;
}
static_assert(propertyIdsAreDense(), "property ids run 1, 2, 3 ...");
static_assert(keywordIdsAreDense(), "keyword ids run 1, 2, 3 ...");

}  // namespace

PropertyId propertyIdOf(std::string_view name) {
  char buffer[kLongestPropertyName];
  const std::string_view folded = foldedWords(name, buffer);
  if (folded.empty()) return property::kNone;
  return static_cast<PropertyId>(kPropertyIndex.find(kPropertyNames, folded) + 1);
}

ValueId valueIdOf(std::string_view text) {
  if (text.size() > kLongestKeyword) return value::kUnknown;
  return kKeywordIndex.find(kKeywordTexts, text) + 1;
}

ValueId foldedValueIdOf(std::string_view text) {
  char buffer[kLongestKeyword];
  const std::string_view folded = foldedWords(text, buffer);
  if (folded.size() != text.size()) return value::kUnknown;  // too long to be a keyword
  return valueIdOf(folded);
}

std::string_view propertyNameOf(int id) {
  if (id < 1 || id > property::kLast) return {};
  return kPropertyNames[static_cast<std::size_t>(id - 1)];
}

std::string_view keywordTextOf(int id) {
  if (id < 1 || id > value::kLast) return {};
  return kKeywordTexts[static_cast<std::size_t>(id - 1)];
}

}  // namespace cssfilter
