// The statement parser: a whole CSS text into the rules of a style sheet.
#pragma once

#include <memory>
#include <string_view>

#include "model/declaration.h"
#include "model/selector.h"
#include "model/stylesheet.h"

namespace cssfilter {

// Reads the zero-terminated 8-bit `text` to its end (or its first zero byte) and appends
// a rule for every selector text that is followed by a non-empty block. Returns -1 for an
// empty text, else 0, whether or not a rule was found. Malformed CSS is dropped, never an
// error.
int parseStylesheet(const char* text, Stylesheet& stylesheet);

// A selector text split at its commas, white space and control characters dropped; null
// for an empty text.
std::unique_ptr<SelectorList> parseSelectorGroup(std::string_view selectorText);
// A block text cut into name and value pairs, each expanded and checked; null for an
// empty text.
std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view blockText);

}  // namespace cssfilter
