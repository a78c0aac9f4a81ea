// Lookups of the CSS vocabulary over indexes built at compile time from the .def lists.
#include "vocabulary/vocabulary.h"

#include "vocabulary/text.h"

namespace cssfilter {
namespace {

constexpr HashIndex<512> kPropertyIndex(kPropertyNames);
constexpr HashIndex<1024> kKeywordIndex(kKeywordTexts);

// Loads of at most a quarter keep every lookup to a handful of compared slots.
static_assert(kPropertyIndex.longestProbe() <= 3, "a property name is found within three slots");
static_assert(kKeywordIndex.longestProbe() <= 3, "a keyword is found within three slots");
static_assert(4 * kPropertyNames.size() <= kPropertyIndex.slots());
static_assert(4 * kKeywordTexts.size() <= kKeywordIndex.slots());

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
  const std::string_view folded = foldedInto(name, buffer);
  if (folded.empty()) return property::kNone;
  return static_cast<PropertyId>(kPropertyIndex.find(kPropertyNames, folded) + 1);
}

ValueId valueIdOf(std::string_view text) {
  if (text.size() > kLongestKeyword) return value::kUnknown;
  return kKeywordIndex.find(kKeywordTexts, text) + 1;
}

ValueId foldedValueIdOf(std::string_view text) {
  char buffer[kLongestKeyword];
  const std::string_view folded = foldedInto(text, buffer);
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
