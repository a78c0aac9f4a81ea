// The statement parser: a whole CSS text into the rules of a style sheet.
#pragma once

#include <string>

#include "model/flat_stylesheet.h"

namespace cssfilter {

// Reads `text` to its end (or its first zero byte) into `sheet`, which takes the text and
// cuts it in place, and appends a rule for every selector text that is followed by a
// non-empty block; then finishes the sheet. Returns -1 for an empty text, else 0, whether
// or not a rule was found. Malformed CSS is dropped, never an error.
int parseStylesheet(std::string text, flat::Stylesheet& sheet);

}  // namespace cssfilter
