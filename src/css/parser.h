// The statement parser: a whole CSS text into the rules of a style sheet.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "css/values.h"
#include "model/declaration.h"
#include "model/flat_stylesheet.h"
#include "model/selector.h"
#include "model/stylesheet.h"

namespace cssfilter {

// Reads `text` to its end (or its first zero byte) into `sheet`, which takes the text and
// cuts it in place, and appends a rule for every selector text that is followed by a
// non-empty block; then finishes the sheet. Returns -1 for an empty text, else 0, whether
// or not a rule was found. Malformed CSS is dropped, never an error.
int parseStylesheet(std::string text, flat::Stylesheet& sheet);

// The same reading of the zero-terminated 8-bit `text` (null counts as empty), appending
// rule objects to `stylesheet` (the object form; see below).
int parseStylesheet(const char* text, Stylesheet& stylesheet);

// Splits the selector text data[0, size) at its commas, white space and control
// characters dropped, and calls `add` with each non-empty piece, in order. A piece holding
// such characters is compacted in place; every piece views `data`.
template <typename F>
void forEachSelector(char* data, std::size_t size, F&& add);

// Cuts the block text data[0, size) into name and value pairs, each expanded and checked,
// and hands the declarations to `sink`. The names and values are compacted in place, so
// the values the sink receives view `data` (or texts the expansion composed).
void cutDeclarationBlock(char* data, std::size_t size, DeclarationSink& sink);

// Object forms of the two: a selector text split into selector objects, null for an empty
// text; a block text into declaration objects, null for an empty text. No conversion uses
// them, nor the object form of parseStylesheet above, nor cutDeclarationBlock outside
// them: the import reads into the flat style sheet; these let tests look at a reading
// object by object.
std::unique_ptr<SelectorList> parseSelectorGroup(std::string_view selectorText);
std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view blockText);

// Characters that never enter a selector: white space and control characters.
constexpr bool isDroppedFromSelector(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

template <typename F>
void forEachSelector(char* data, std::size_t size, F&& add) {
  // The scanner has already removed white space and control characters from its selector
  // texts, so a piece is nearly always the text between two commas as it stands.
  std::size_t start = 0;
  while (start <= size) {
    std::size_t end = start;
    std::size_t kept = start;  // where the next kept character goes
    for (; end < size && data[end] != ','; ++end) {
      if (isDroppedFromSelector(data[end])) continue;
      if (kept != end) data[kept] = data[end];
      ++kept;
    }
    if (kept != start) add(std::string_view(data + start, kept - start));
    start = end + 1;
  }
}

}  // namespace cssfilter
