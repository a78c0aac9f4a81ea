// The checks every single declaration passes before it reaches a rule, and the value
// tests the shorthand expansion shares with them.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/vocabulary.h"

namespace cssfilter {

// Where the checked single declarations of a block go, in the order they are written.
// `value` may view a text that lives only for the call: a sink that keeps it copies it.
// `keyword` is the keyword the value spells exactly (valueIdOf), found on the way.
class DeclarationSink {
 public:
  virtual void add(PropertyId id, std::string_view value, ValueId keyword) = 0;

 protected:
  ~DeclarationSink() = default;
};

// Trims the value's trailing white space, checks it against what the property accepts
// and, when it passes, hands the declaration to `sink` (one pair of enclosing quotes
// removed, letter case kept). A property absent from the vocabulary or a value that fails
// its check adds nothing.
void addDeclaration(DeclarationSink& sink, PropertyId id, std::string_view value);

// Whether property `id` accepts `text`, tested on a folded copy (ASCII letters in lower
// case) against the accepts column of the property table (vocabulary/properties.def), and,
// when it does, the keyword the text spells exactly (valueIdOf(text)). Shorthands and
// properties the filter never reads accept nothing.
bool isValidValue(PropertyId id, std::string_view text, ValueId& exactKeyword);

// A number with one of the units cm, em, in, mm, pt, px, pc (lower case only) or "%": the
// text starts with a digit, "-" or ".", and nothing after the unit is examined. A number
// without a unit, "0" included, is not a length.
bool isLength(std::string_view text);
// Only digits; the empty text counts as an integer.
bool isInteger(std::string_view text);
// "rgb..." (lower case), "#rgb", "#rrggbb" or a name of the colour table in any letter
// case, trailing white space ignored.
bool isColour(std::string_view text);
// "none" or one of the nine border styles, in any letter case.
bool isBorderStyle(std::string_view text);
// Pixels of a border width keyword in any letter case: "thin" 2, "medium" 4, "thick" 6;
// 0 for anything else.
int borderWidthKeyword(std::string_view text);

}  // namespace cssfilter
