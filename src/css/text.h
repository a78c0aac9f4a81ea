// Small text helpers shared by the reader, the colour parser and the conversions. Each
// changes the text it is given; none looks at the locale.
#pragma once

#include <string>
#include <string_view>

namespace cssfilter {

// Removes white space (0x09 to 0x0D and the space) from the end; an all-white text becomes
// empty.
void trimRight(std::string& text);
// `text` without its trailing white space.
std::string_view trimmedRight(std::string_view text);

// When the text starts with a double or single quote and also ends with one (not
// necessarily the same), removes both; a text that is one quote character becomes empty.
// Any other text is left as it is.
void unquote(std::string& text);

// Replaces A to Z by a to z; no other byte changes.
void toLowerAscii(std::string& text);

}  // namespace cssfilter
