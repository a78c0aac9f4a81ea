// Lookup tables for the CSS vocabulary, built at compile time from the .def lists.
#include "css/vocabulary.h"

#include <cstddef>

namespace cssfilter {
namespace {

struct Entry {
  std::string_view text;
  int id;
};

constexpr Entry kProperties[] = {
#define PROPERTY(id, name, text) {text, id},
#include "css/properties.def"
#undef PROPERTY
};

constexpr Entry kKeywords[] = {
#define KEYWORD(id, name, text) {text, id},
#include "css/keywords.def"
#undef KEYWORD
};

constexpr std::uint32_t hashText(std::string_view text) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Open addressing at a load of at most a quarter: each lookup hashes once and compares a
// handful of slots at most, whatever the text.
template <std::size_t Slots, std::size_t N>
struct Index {
  std::array<std::int16_t, Slots> slot{};  // 1 + position in the table, 0 for empty

  constexpr explicit Index(const Entry (&entries)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t s = hashText(entries[i].text) & (Slots - 1);
      while (slot[s] != 0) s = (s + 1) & (Slots - 1);
      slot[s] = static_cast<std::int16_t>(i + 1);
    }
  }

  int find(const Entry (&entries)[N], std::string_view text) const {
    for (std::size_t s = hashText(text) & (Slots - 1);; s = (s + 1) & (Slots - 1)) {
      const int position = slot[s];
      if (position == 0) return 0;
      if (entries[position - 1].text == text) return entries[position - 1].id;
    }
  }
};

constexpr Index<512, std::size(kProperties)> kPropertyIndex(kProperties);
constexpr Index<1024, std::size(kKeywords)> kKeywordIndex(kKeywords);

static_assert(std::size(kProperties) == property::kLast);
static_assert(std::size(kKeywords) == value::kLast);

constexpr bool idsAreDense(const Entry* entries, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (entries[i].id != static_cast<int>(i + 1)) return false;
  return true;
}
static_assert(idsAreDense(kProperties, std::size(kProperties)), "property ids run 1, 2, 3 ...");
static_assert(idsAreDense(kKeywords, std::size(kKeywords)), "keyword ids run 1, 2, 3 ...");

// The longest property name has 21 characters; anything longer cannot match.
constexpr std::size_t kLongestPropertyName = 21;

}  // namespace

PropertyId propertyIdOf(std::string_view name) {
  if (name.empty() || name.size() > kLongestPropertyName) return 0;
  char folded[kLongestPropertyName];
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    folded[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return static_cast<PropertyId>(kPropertyIndex.find(kProperties, std::string_view(folded, name.size())));
}

ValueId valueIdOf(std::string_view text) { return kKeywordIndex.find(kKeywords, text); }

std::string_view propertyNameOf(int id) {
  if (id < 1 || id > property::kLast) return {};
  return kProperties[id - 1].text;
}

std::string_view keywordTextOf(int id) {
  if (id < 1 || id > value::kLast) return {};
  return kKeywords[id - 1].text;
}

}  // namespace cssfilter
