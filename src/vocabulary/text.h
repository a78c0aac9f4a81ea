// Small text helpers shared by the reader, the model and the conversions. None looks at the
// locale; the few that change a text say so in their names and take it by reference.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vocabulary/char_class.h"

namespace cssfilter {

// `text` without its trailing white space (0x09 to 0x0D and the space).
std::string_view trimmedRight(std::string_view text);

// When the text starts with a double or single quote and also ends with one (not
// necessarily the same), the text between them; a text that is one quote character gives
// the empty text. Any other text is returned as it is.
std::string_view withoutEnclosingQuotes(std::string_view text);

// Replaces A to Z by a to z in `text`; no other byte changes.
void toLowerAscii(std::string& text);

// True when `text` equals `lowerCase` once the letters A to Z of `text` are folded to lower
// case; `lowerCase` is compared as it stands.
bool equalsFolded(std::string_view text, std::string_view lowerCase);

// `text` with A to Z folded to lower case, written into `buffer`; the empty text when
// `text` is longer than the buffer, so that a lookup of a fixed table can refuse a text
// that no entry is long enough to match before it looks further.
template <std::size_t N>
std::string_view foldedInto(std::string_view text, char (&buffer)[N]) {
  if (text.size() > N) return {};
  for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = foldAscii(text[i]);
  return std::string_view(buffer, text.size());
}

}  // namespace cssfilter
