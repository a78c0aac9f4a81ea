// The checks every single declaration passes before it reaches a rule, and the value
// tests the shorthand expansion shares with them.
#pragma once

#include <string>
#include <string_view>

#include "model/declaration.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {

// Trims the value's trailing white space, checks it against what the property accepts
// and, when it passes, appends a new declaration to `list` (one pair of enclosing quotes
// removed, letter case kept). A property absent from the vocabulary or a value that fails
// its check adds nothing.
void addDeclaration(DeclarationList& list, std::string_view name, std::string_view value);
void addDeclaration(DeclarationList& list, PropertyId id, std::string_view value);

// Whether property `id` accepts `text`, tested on a folded copy (ASCII letters in lower
// case). Shorthands and properties the filter never reads accept nothing.
bool isValidValue(PropertyId id, std::string_view text);

// A number with one of the units cm, em, in, mm, pt, px, pc (lower case only) or "%": the
// text starts with a digit, "-" or ".", and nothing after the unit is examined. A number
// without a unit, "0" included, is not a length.
bool isLength(std::string_view text);
// Only digits; the empty text counts as an integer.
bool isInteger(std::string_view text);
// "rgb..." (lower case), "#rgb", "#rrggbb" or a name of the colour table in any letter
// case, trailing white space ignored.
bool isColour(std::string_view text);
// The text a shorthand stores for a word that isColour accepts: without its trailing white
// space and, unless it starts with "#" or "rgb", with its letters folded to lower case.
std::string colourAsStored(std::string_view text);
// "none" or one of the nine border styles, in any letter case.
bool isBorderStyle(std::string_view text);
// Pixels of a border width keyword in any letter case: "thin" 2, "medium" 4, "thick" 6;
// 0 for anything else.
int borderWidthKeyword(std::string_view text);

}  // namespace cssfilter
