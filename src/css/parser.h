// The statement parser: a whole CSS text into the rules of a style sheet.
#pragma once

#include <string>

#include "model/flat_stylesheet.h"

namespace cssfilter {

// Reads the text `sheet` holds (Stylesheet::textPages) to its first zero byte, cutting it
// in place, and appends a rule for every selector text that is followed by a non-empty
// block; then finishes the sheet. Returns -1 for an empty text, else 0, whether or not a
// rule was found. Malformed CSS is dropped, never an error.
int parseStylesheet(flat::Stylesheet& sheet);
// The same after copying `text` into `sheet`. The import copies the caller's text into the
// sheet itself; tests and tools read their texts with this.
int parseStylesheet(std::string_view text, flat::Stylesheet& sheet);

}  // namespace cssfilter
