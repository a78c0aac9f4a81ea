// Shorthand expansion: every (property name, value text) pair the parser reads becomes
// zero or more single-property declarations, each checked on its own. No shorthand is
// ever stored as such.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/values.h"
#include "vocabulary/char_class.h"
#include "vocabulary/text.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {

// The four properties of a box-side family, in the order top, right, bottom, left.
using BoxSideFamily = std::array<PropertyId, 4>;

inline constexpr BoxSideFamily kBorderColorSides = {property::kBorderTopColor, property::kBorderRightColor,
                                                    property::kBorderBottomColor, property::kBorderLeftColor};
inline constexpr BoxSideFamily kBorderStyleSides = {property::kBorderTopStyle, property::kBorderRightStyle,
                                                    property::kBorderBottomStyle, property::kBorderLeftStyle};
inline constexpr BoxSideFamily kBorderWidthSides = {property::kBorderTopWidth, property::kBorderRightWidth,
                                                    property::kBorderBottomWidth, property::kBorderLeftWidth};
inline constexpr BoxSideFamily kMarginSides = {property::kMarginTop, property::kMarginRight,
                                               property::kMarginBottom, property::kMarginLeft};
inline constexpr BoxSideFamily kPaddingSides = {property::kPaddingTop, property::kPaddingRight,
                                                property::kPaddingBottom, property::kPaddingLeft};

// Hands to `sink` the declarations the pair stands for, in the order they are written in
// the rule. The name is looked up without regard to letter case; an unknown name adds
// nothing.
void expandDeclaration(DeclarationSink& sink, std::string_view name, std::string_view value);

// Calls `f` with each word of a value: one pair of enclosing quotes removed, then cut at
// each space (0x20), white space after a space skipped. Only a first word can be empty
// (when the text starts with a space). The words view `value`.
template <typename F>
void forEachWord(std::string_view value, F&& f) {
  const std::string_view text = withoutEnclosingQuotes(value);
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    if (space == std::string_view::npos) {
      // The end counts as a space: the last word runs to it, and nothing follows.
      f(text.substr(start));
      return;
    }
    f(text.substr(start, space - start));
    std::size_t next = space + 1;
    while (next < text.size() && isWhiteSpace(text[next])) ++next;
    if (next >= text.size()) return;
    start = next;
  }
}

// Up to four values sorted out of a value, and how many there were in all.
struct BoxValues {
  std::array<std::string_view, 4> values{};
  std::size_t count = 0;
  void add(std::string_view value) {
    if (count < values.size()) values[count] = value;
    ++count;
  }
};

// One to four words over the four sides (1: all; 2: top and bottom, right and left;
// 3: top, right and left, bottom; 4: top, right, bottom, left); more than four add nothing.
void expandBoxSides(DeclarationSink& sink, std::string_view value, const BoxSideFamily& family);
// The same distribution for values already sorted out of a shorthand.
void distributeBoxSides(DeclarationSink& sink, const BoxValues& values, const BoxSideFamily& family);

// Widths, styles and colours in any order; then the four widths, the four styles and the
// four colours, each group distributed as by expandBoxSides.
void expandBorder(DeclarationSink& sink, std::string_view value);
// "border-<side>-width", "-style" or "-color" for each word, in the order of the words.
// `side` is the side's position in the box-side families: 0 top, 1 right, 2 bottom, 3 left.
void expandBorderSide(DeclarationSink& sink, std::size_t side, std::string_view value);
// Style, variant, weight, size with an optional "/line-height", and the first family.
void expandFont(DeclarationSink& sink, std::string_view value);
// Only the first family of a family list, without its quotes.
void expandFontFamily(DeclarationSink& sink, std::string_view value);
// Keeps the words "line-through", "underline" and "none" (exact case), in their order.
void expandTextDecoration(DeclarationSink& sink, std::string_view value);
// The list type and position keywords (exact case).
void expandListStyle(DeclarationSink& sink, std::string_view value);
// The first word that is a colour becomes the background colour; nothing else is kept.
void expandBackground(DeclarationSink& sink, std::string_view value);

}  // namespace cssfilter
