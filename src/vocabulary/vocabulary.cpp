// Lookups of the CSS vocabulary over indexes built at compile time from the .def lists.
#include "vocabulary/vocabulary.h"

#include <array>
#include <cstdint>

namespace cssfilter {
namespace {

// Every name fits in three words, which a lookup compares with the one name of the slot
// the text hashes to: property names, looked up for every declaration, and keywords, for
// nearly every value, each have a slot of their own.
constexpr std::size_t kNameWords = 3;
using NameWords = std::array<std::uint64_t, kNameWords>;
constexpr PerfectWordIndex<kPropertyNames.size(), 1024, kNameWords> kPropertyIndex(kPropertyNames, 126);
constexpr PerfectWordIndex<kKeywordTexts.size(), 2048, kNameWords> kKeywordIndex(kKeywordTexts, 719);
static_assert(kLongestPropertyName <= 8 * kNameWords && kLongestKeyword <= 8 * kNameWords);
static_assert(8 * kPropertyNames.size() <= kPropertyIndex.slots());
static_assert(8 * kKeywordTexts.size() <= kKeywordIndex.slots());

// The words of `text`, which must fit in them, with A to Z folded to lower case, eight
// bytes at a time; zeros past its end.
NameWords foldedWords(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  NameWords words{};
  for (std::size_t at = 0; at < text.size(); at += 8) {
    const std::uint64_t word = wordAt(text, at);
    // A byte's high bit after each sum tells whether its low seven bits reach 'A', or pass
    // 'Z'; no sum carries into the next byte. Bytes from 0x80 are never letters.
    const std::uint64_t low = word & ~kHigh;
    const std::uint64_t upper =
        (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~word & kHigh;
    words[at / 8] = word | (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
  }
  return words;
}

// The .def lists number their entries 1, 2, 3 ... in the order written, which the id
// arrays above rely on.
constexpr bool propertyIdsAreDense() {
  int expected = 1;
#define PROPERTY(id, name, text, accepts) \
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
  if (name.empty() || name.size() > kLongestPropertyName) return property::kNone;
  return static_cast<PropertyId>(kPropertyIndex.find(foldedWords(name), name.size()) + 1);
}

ValueId valueIdOf(std::string_view text) {
  if (text.size() > kLongestKeyword) return value::kUnknown;
  return kKeywordIndex.find(text) + 1;
}

ValueId foldedValueIdOf(std::string_view text) {
  if (text.size() > kLongestKeyword) return value::kUnknown;
  return kKeywordIndex.find(foldedWords(text), text.size()) + 1;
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
