// The CSS vocabulary: property names and keyword values with the numeric ids the rest of
// the filter works with. The tables are constant; every lookup is a bounded probe into an
// index built at compile time, and none allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vocabulary/hash_index.h"

namespace cssfilter {

// 1 to 102 name a property (89 to 102 are shorthands); 0 means no such property.
using PropertyId = std::int16_t;
// 1 to 173 name a keyword; 0 means not a known keyword.
using ValueId = int;

namespace property {
enum : PropertyId {
  kNone = 0,
#define PROPERTY(id, name, text, accepts) k##name = id,
#include "vocabulary/properties.def"
#undef PROPERTY
};
inline constexpr PropertyId kLast = 102;
inline constexpr PropertyId kFirstShorthand = 89;
}  // namespace property

namespace value {
enum : ValueId {
  kUnknown = 0,
#define KEYWORD(id, name, text) k##name = id,
#include "vocabulary/keywords.def"
#undef KEYWORD
};
inline constexpr ValueId kLast = 173;
}  // namespace value

// The names of properties 1, 2, 3 ... and the texts of keywords 1, 2, 3 ..., in id order.
inline constexpr std::array<std::string_view, property::kLast> kPropertyNames = {
#define PROPERTY(id, name, text, accepts) text,
#include "vocabulary/properties.def"
#undef PROPERTY
};
inline constexpr std::array<std::string_view, value::kLast> kKeywordTexts = {
#define KEYWORD(id, name, text) text,
#include "vocabulary/keywords.def"
#undef KEYWORD
};

// No text longer than these can name a property or a keyword.
inline constexpr std::size_t kLongestPropertyName = longestOf(kPropertyNames);
inline constexpr std::size_t kLongestKeyword = longestOf(kKeywordTexts);

// The property named `name`, with the ASCII letters A to Z folded to lower case first;
// 0 when there is none (an empty name included).
PropertyId propertyIdOf(std::string_view name);
// The keyword spelled exactly `text` (case-sensitive); 0 when there is none. A text longer
// than the longest keyword is refused before it is hashed.
ValueId valueIdOf(std::string_view text);
// The keyword `text` names once its ASCII letters are folded to lower case; 0 when none.
ValueId foldedValueIdOf(std::string_view text);
// The lower-case name of property `id`; empty when no property has that id.
std::string_view propertyNameOf(int id);
// The text of keyword `id`; empty when no keyword has that id. No conversion uses it: it
// lets tests and tools name a keyword id.
std::string_view keywordTextOf(int id);

// A decimal digit or a full stop; nothing else, whatever the locale.
constexpr bool isNumericChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The absolute font-size keywords, smallest first; "medium" is at position 3.
inline constexpr std::array<std::string_view, 7> kFontSizeKeywords = {
    "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"};

}  // namespace cssfilter
