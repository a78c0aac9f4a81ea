// Shorthand properties, font families and text decorations into checked single
// declarations.
#include "css/shorthand.h"

#include "css/values.h"
#include "vocabulary/char_class.h"
#include "vocabulary/text.h"

namespace cssfilter {
namespace {

enum Side : std::size_t { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// "2px", "4px" or "6px" for the pixels of a border width keyword.
std::string pixels(int n) { return std::string(1, static_cast<char>('0' + n)) + "px"; }

}  // namespace

std::vector<std::string> splitWords(std::string_view value) {
  std::string text(withoutEnclosingQuotes(value));
  text.push_back(' ');
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    // The appended space guarantees a space at or after `start`.
    const std::size_t space = text.find(' ', start);
    words.emplace_back(text, start, space - start);
    std::size_t next = space + 1;
    while (next < text.size() && isWhiteSpace(text[next])) ++next;
    if (next >= text.size()) break;
    start = next;
  }
  return words;
}

void distributeBoxSides(DeclarationList& list, std::span<const std::string> values,
                        const BoxSideFamily& family) {
  switch (values.size()) {
    case 1:
      addDeclaration(list, family[kTop], values[0]);
      addDeclaration(list, family[kBottom], values[0]);
      addDeclaration(list, family[kRight], values[0]);
      addDeclaration(list, family[kLeft], values[0]);
      break;
    case 2:
      addDeclaration(list, family[kTop], values[0]);
      addDeclaration(list, family[kBottom], values[0]);
      addDeclaration(list, family[kRight], values[1]);
      addDeclaration(list, family[kLeft], values[1]);
      break;
    case 3:
      addDeclaration(list, family[kTop], values[0]);
      addDeclaration(list, family[kRight], values[1]);
      addDeclaration(list, family[kLeft], values[1]);
      addDeclaration(list, family[kBottom], values[2]);
      break;
    case 4:
      addDeclaration(list, family[kTop], values[0]);
      addDeclaration(list, family[kRight], values[1]);
      addDeclaration(list, family[kBottom], values[2]);
      addDeclaration(list, family[kLeft], values[3]);
      break;
    default:
      break;  // none, or more than four: nothing
  }
}

void expandBoxSides(DeclarationList& list, std::string_view value, const BoxSideFamily& family) {
  distributeBoxSides(list, splitWords(value), family);
}

void expandBorder(DeclarationList& list, std::string_view value) {
  std::vector<std::string> widths;
  std::vector<std::string> styles;
  std::vector<std::string> colours;
  for (std::string& word : splitWords(value)) {
    if (isLength(word)) {
      widths.push_back(std::move(word));
    } else if (isBorderStyle(word)) {
      styles.push_back(std::move(word));
    } else if (isColour(word)) {
      colours.push_back(colourAsStored(word));
    } else if (const int n = borderWidthKeyword(trimmedRight(word)); n != 0) {
      widths.push_back(pixels(n));
    }
  }
  distributeBoxSides(list, widths, kBorderWidthSides);
  distributeBoxSides(list, styles, kBorderStyleSides);
  distributeBoxSides(list, colours, kBorderColorSides);
}

void expandBorderSide(DeclarationList& list, std::string_view side, std::string_view value) {
  // "border-" + the longest side name + "-width" fits easily.
  char name[32];
  if (side.size() > 6) return;
  const auto propertyName = [&](std::string_view suffix) {
    std::size_t n = 0;
    for (char c : std::string_view("border-")) name[n++] = c;
    for (char c : side) name[n++] = c;
    for (char c : suffix) name[n++] = c;
    return std::string_view(name, n);
  };
  for (std::string& word : splitWords(value)) {
    if (isLength(word)) {
      addDeclaration(list, propertyName("-width"), word);
    } else if (const int n = borderWidthKeyword(word); n != 0) {
      addDeclaration(list, propertyName("-width"), pixels(n));
    } else if (isBorderStyle(word)) {
      addDeclaration(list, propertyName("-style"), word);
    } else if (isColour(word)) {
      addDeclaration(list, propertyName("-color"), colourAsStored(word));
    }
  }
}

void expandTextDecoration(DeclarationList& list, std::string_view value) {
  std::string kept;
  for (const std::string& word : splitWords(value)) {
    if (word == "line-through" || word == "underline" || word == "none") {
      kept += word;
      kept += ' ';
    }
  }
  if (!kept.empty()) addDeclaration(list, property::kTextDecoration, kept);
}

void expandListStyle(DeclarationList& list, std::string_view value) {
  for (const std::string& word : splitWords(value)) {
    const ValueId k = valueIdOf(word);
    if (k == value::kOutside || k == value::kInside) {
      addDeclaration(list, property::kListStylePosition, word);
    } else if ((k >= value::kDisc && k <= value::kUpperLatin) || k == value::kArmenian ||
               k == value::kGeorgian) {
      addDeclaration(list, property::kListStyleType, word);
    }
  }
}

void expandBackground(DeclarationList& list, std::string_view value) {
  for (const std::string& word : splitWords(value)) {
    if (isColour(word)) {
      addDeclaration(list, property::kBackgroundColor, colourAsStored(word));
      return;
    }
  }
}

void expandFontFamily(DeclarationList& list, std::string_view value) {
  const std::size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return;  // empty, or only spaces
  std::string_view family;
  if (isQuote(value[0])) {
    const std::string_view rest = value.substr(1);
    family = rest.substr(0, rest.find(value[0]));
  } else {
    family = value.substr(first);
    family = family.substr(0, family.find(','));
  }
  while (!family.empty() && family.front() == ' ') family.remove_prefix(1);
  family = trimmedRight(family);
  if (!family.empty()) addDeclaration(list, property::kFontFamily, family);
}

void expandFont(DeclarationList& list, std::string_view value) {
  std::string text(value);
  text.push_back(' ');
  bool familyTaken = false;
  std::string folded;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    const std::string_view word(text.data() + start, space - start);

    // A quoted family runs to the matching quote, across spaces, or to the end.
    std::string_view family = word;
    if (!word.empty() && isQuote(word[0])) {
      const std::size_t close = value.find(word[0], start + 1);
      family = value.substr(start + 1,
                            close == std::string_view::npos ? std::string_view::npos : close - start - 1);
    }

    folded.assign(word);
    toLowerAscii(folded);
    const ValueId k = valueIdOf(folded);
    if (k == value::kItalic || k == value::kOblique || k == value::kNormal) {
      addDeclaration(list, property::kFontStyle, folded);
    } else if (k == value::kSmallCaps) {
      addDeclaration(list, property::kFontVariant, folded);
    } else if (k >= value::kBold && k <= value::kN900) {
      addDeclaration(list, property::kFontWeight, folded);
    } else if (isInteger(folded) || isLength(folded)) {
      const std::string_view size(folded);
      if (const std::size_t slash = size.find('/'); slash != std::string_view::npos) {
        addDeclaration(list, property::kFontSize, size.substr(0, slash));
        addDeclaration(list, property::kLineHeight, size.substr(slash + 1));
      } else {
        addDeclaration(list, property::kFontSize, size);
      }
    } else if (!familyTaken) {
      expandFontFamily(list, family);
      familyTaken = true;  // even when the candidate added nothing
    }

    std::size_t next = space + 1;
    while (next < text.size() && isWhiteSpace(text[next])) ++next;
    if (next >= text.size()) break;
    start = next;
  }
}

void expandDeclaration(DeclarationList& list, std::string_view name, std::string_view value) {
  using namespace property;
  const PropertyId id = propertyIdOf(name);
  switch (id) {
    case kNone:
      return;
    case kFontFamily:
      return expandFontFamily(list, value);
    case kTextDecoration:
      return expandTextDecoration(list, value);
    case kBackground:
      return expandBackground(list, value);
    case kBorder:
      return expandBorder(list, value);
    case kBorderColor:
      return expandBoxSides(list, value, kBorderColorSides);
    case kBorderStyle:
      return expandBoxSides(list, value, kBorderStyleSides);
    case kBorderWidth:
      return expandBoxSides(list, value, kBorderWidthSides);
    case kMargin:
      return expandBoxSides(list, value, kMarginSides);
    case kPadding:
      return expandBoxSides(list, value, kPaddingSides);
    case kBorderTop:
      return expandBorderSide(list, "top", value);
    case kBorderRight:
      return expandBorderSide(list, "right", value);
    case kBorderBottom:
      return expandBorderSide(list, "bottom", value);
    case kBorderLeft:
      return expandBorderSide(list, "left", value);
    case kFont:
      return expandFont(list, value);
    case kListStyle:
      return expandListStyle(list, value);
    default:
      // Single properties, and "outline", whose check rejects it as every shorthand.
      return addDeclaration(list, id, value);
  }
}

}  // namespace cssfilter
