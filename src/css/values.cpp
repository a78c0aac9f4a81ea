// Declaration values: the per-property checks and the value tests behind them.
#include "css/values.h"

#include <array>
#include <cstdint>
#include <string>

#include "model/colour.h"
#include "vocabulary/char_class.h"
#include "vocabulary/colour_names.h"
#include "vocabulary/text.h"

namespace cssfilter {
namespace {

// Border width keywords in the order that gives their pixels: position i is 2 i + 2.
constexpr std::array<std::string_view, 3> kBorderWidthKeywords = {"thin", "medium", "thick"};

// Knows seven units, in lower case only: cm, em, in, mm, pt, px and pc. A caller that wants "2PX"
// accepted folds the text first, as isValidValue and expandFont do.
constexpr bool isUnit(char first, char second) {
  switch (first) {
    case 'c':
      return second == 'm';
    case 'e':
      return second == 'm';
    case 'i':
      return second == 'n';
    case 'm':
      return second == 'm';
    case 'p':
      return second == 't' || second == 'x' || second == 'c';
    default:
      return false;
  }
}

// What a property's values may be: a set of keywords and the forms a value may take
// besides them.
struct Accepts {
  // kKeywords says that some keyword bit is set, so that a property that takes nothing is
  // told by one test.
  enum Form : std::uint8_t {
    kLength = 1,
    kInteger = 2,
    kColour = 4,
    kAnyText = 8,
    kText = 16,
    kKeywords = 32
  };
  std::array<std::uint64_t, 3> keywords{};  // bit k: keyword id k
  std::uint8_t forms = 0;

  constexpr bool hasKeyword(ValueId id) const {
    return id > value::kUnknown && id <= value::kLast &&
           ((keywords[static_cast<std::size_t>(id) / 64] >> (id % 64)) & 1) != 0;
  }
  constexpr bool takesNothing() const { return forms == 0; }
  constexpr Accepts operator|(const Accepts& other) const {
    Accepts both;
    for (std::size_t i = 0; i < keywords.size(); ++i) both.keywords[i] = keywords[i] | other.keywords[i];
    both.forms = static_cast<std::uint8_t>(forms | other.forms);
    return both;
  }
};
static_assert(value::kLast < 3 * 64, "every keyword has a bit");

// The words of the property table's accepts column.
namespace accepts_column {
using namespace value;
constexpr Accepts range(ValueId first, ValueId last) {
  Accepts accepts;
  accepts.forms = Accepts::kKeywords;
  for (ValueId id = first; id <= last; ++id)
    accepts.keywords[static_cast<std::size_t>(id) / 64] |= std::uint64_t{1} << (id % 64);
  return accepts;
}
template <typename... Ids>
constexpr Accepts keywords(Ids... ids) {
  return (range(ids, ids) | ...);
}
constexpr Accepts form(std::uint8_t forms) {
  Accepts accepts;
  accepts.forms = forms;
  return accepts;
}
constexpr Accepts length = form(Accepts::kLength), integer = form(Accepts::kInteger),
                  colour = form(Accepts::kColour), anyText = form(Accepts::kAnyText),
                  text = form(Accepts::kText), nothing{};

// Indexed by property id; id 0 names no property and takes nothing.
constexpr std::array<Accepts, property::kLast + 1> kAccepts = {
    nothing,
#define PROPERTY(id, name, text, accepts) accepts,
#include "vocabulary/properties.def"
#undef PROPERTY
};
}  // namespace accepts_column
using accepts_column::kAccepts;
using accepts_column::nothing;

}  // namespace

// Skips a leading "-" and the numeric characters, then needs "%" or a unit. In "-15em" the number
// ends at index 3, where "em" is found; "12" fails for want of a unit. Text after the unit is not
// looked at, and expandFont relies on that for "12px/14px".
bool isLength(std::string_view text) {
  if (text.empty()) return false;
  if (!isDigit(text[0]) && text[0] != '-' && text[0] != '.') return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  while (i < text.size() && isNumericChar(text[i])) ++i;
  if (i == text.size()) return false;
  if (text[i] == '%') return true;
  if (i + 1 == text.size()) return false;
  return isUnit(text[i], text[i + 1]);
}

// Digits only: a sign or a point makes it false, so "-1" is not an integer here.
bool isInteger(std::string_view text) {
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

// Tests the cheap forms before looking up a name. For "rgb" only the prefix is tested, not what
// follows, and it must be in lower case, whereas hex digits and names may have capitals.
bool isColour(std::string_view text) {
  text = trimmedRight(text);
  if (text.size() < 3) return false;
  if (text.starts_with("rgb")) return true;
  if (text[0] == '#') {
    // The length includes the "#": 4 for "#abc", 7 for "#aabbcc".
    if (text.size() != 4 && text.size() != 7) return false;
    for (std::size_t i = 1; i < text.size(); ++i)
      if (!isHexDigit(text[i])) return false;
    return true;
  }
  // Folding on the stack avoids an allocation for each word tested; a text longer than the longest
  // name cannot be a name.
  char buffer[kLongestColourName];
  const std::string_view name = foldedInto(text, buffer);
  return !name.empty() && isColourName(name);
}

bool isBorderStyle(std::string_view text) {
  // The keywords of the border style properties.
  return kAccepts[property::kBorderTopStyle].hasKeyword(foldedValueIdOf(text));
}

int borderWidthKeyword(std::string_view text) {
  char buffer[kLongestKeyword];
  const std::string_view word = foldedInto(text, buffer);
  for (std::size_t i = 0; i < kBorderWidthKeywords.size(); ++i)
    if (word == kBorderWidthKeywords[i]) return static_cast<int>(2 * i + 2);
  return 0;
}

bool isValidValue(PropertyId id, std::string_view text, ValueId& exactKeyword) {
  exactKeyword = value::kUnknown;
  const Accepts& accepts =
      id > property::kNone && id <= property::kLast ? kAccepts[static_cast<std::size_t>(id)] : nothing;
  // The properties that take any text, and those that take none, need no folded copy.
  if (accepts.forms & (Accepts::kAnyText | Accepts::kText)) {
    exactKeyword = valueIdOf(text);
    return (accepts.forms & Accepts::kAnyText) != 0 || !text.empty();
  }
  if (accepts.takesNothing()) return false;
  // Values are short but for the odd one: those fold on the stack.
  char buffer[64];
  std::string longText;
  std::string_view folded = foldedInto(text, buffer);
  if (folded.size() != text.size()) {
    longText.assign(text);
    toLowerAscii(longText);
    folded = longText;
  }
  const ValueId keyword = valueIdOf(folded);
  // The folded text is the text itself when it has no capital letter.
  exactKeyword = folded == text ? keyword : valueIdOf(text);
  return accepts.hasKeyword(keyword) || ((accepts.forms & Accepts::kLength) != 0 && isLength(folded)) ||
         ((accepts.forms & Accepts::kInteger) != 0 && isInteger(folded)) ||
         ((accepts.forms & Accepts::kColour) != 0 && isColour(folded));
}

// The one way into a sink for the expanders: trim, check, remove the quotes, add. The check sees
// the quotes, so "red" inside quotes is refused as a colour, while a quoted font family passes,
// since that property takes any text, and is stored without them.
void addDeclaration(DeclarationSink& sink, PropertyId id, std::string_view value) {
  const std::string_view trimmed = trimmedRight(value);
  // Needs no initial value, because isValidValue sets it before any of its returns.
  ValueId keyword;
  if (!isValidValue(id, trimmed, keyword)) return;
  const std::string_view stored = withoutEnclosingQuotes(trimmed);
  // Without its quotes the text is another, whose keyword is looked up again.
  sink.add(id, stored, stored.size() == trimmed.size() ? keyword : valueIdOf(stored));
}

}  // namespace cssfilter
