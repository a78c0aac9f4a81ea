// Shorthand properties, font families and text decorations into checked single
// declarations.
#include "css/shorthand.h"

#include "vocabulary/colour_names.h"

namespace cssfilter {
namespace {

// Turns a property name and its value text into single-property declarations and hands them to a
// sink. expandDeclaration looks the name up and picks an expander; most expanders cut the value
// into words with forEachWord, sort the words by what they look like, and pass the results to
// addDeclaration, which makes the final check and drops what fails. Box-side values are gathered
// in BoxValues first and then spread by distributeBoxSides. The words are views, so the value must
// outlive the expansion, while folded colour names live in a StoredColours local to the call.
enum Side : std::size_t { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// "2px", "4px" or "6px" for the pixels of a border width keyword.
std::string_view pixels(int n) {
  // Expects a result of borderWidthKeyword already known not to be 0; 6 has no case of its own and
  // falls to the default.
  switch (n) {
    case 2:
      return "2px";
    case 4:
      return "4px";
    default:
      return "6px";
  }
}

// The stored form of colour words, kept for the call: a name folds into
// one of four fixed buffers; the other forms are stored as written, less trailing white
// space, and need none.
class StoredColours {
 public:
  // Makes the same three tests as colourAsStored, so the two must change together. "Red " comes
  // back as "red" in a buffer, "#FFF" as a view of the word itself.
  std::string_view store(std::string_view word) {
    const std::string_view trimmed = trimmedRight(word);
    if (trimmed.size() < 3 || trimmed.starts_with("rgb") || trimmed[0] == '#') return trimmed;
    // isColour accepted it as a name, so it fits.
    char(&buffer)[kLongestColourName] = buffers_[next_++ % buffers_.size()];
    return foldedInto(trimmed, buffer);
  }

 private:
  // The views that store returns for names point in here, and the fifth name folded overwrites the
  // first. expandBorder, which holds its colours until the end, therefore stores at most four; the
  // other users pass each view on at once.
  std::array<char[kLongestColourName], 4> buffers_{};
  std::size_t next_ = 0;
};

}  // namespace

// The order of the calls is the order in which the sink receives the sides, and it differs from
// case to case. Each side is checked on its own: with "1px foo" the count is 2, top and bottom get
// "1px", and right and left add nothing.
void distributeBoxSides(DeclarationSink& sink, const BoxValues& box, const BoxSideFamily& family) {
  const auto& values = box.values;
  switch (box.count) {
    case 1:
      addDeclaration(sink, family[kTop], values[0]);
      addDeclaration(sink, family[kBottom], values[0]);
      addDeclaration(sink, family[kRight], values[0]);
      addDeclaration(sink, family[kLeft], values[0]);
      break;
    case 2:
      addDeclaration(sink, family[kTop], values[0]);
      addDeclaration(sink, family[kBottom], values[0]);
      addDeclaration(sink, family[kRight], values[1]);
      addDeclaration(sink, family[kLeft], values[1]);
      break;
    case 3:
      addDeclaration(sink, family[kTop], values[0]);
      addDeclaration(sink, family[kRight], values[1]);
      addDeclaration(sink, family[kLeft], values[1]);
      addDeclaration(sink, family[kBottom], values[2]);
      break;
    case 4:
      addDeclaration(sink, family[kTop], values[0]);
      addDeclaration(sink, family[kRight], values[1]);
      addDeclaration(sink, family[kBottom], values[2]);
      addDeclaration(sink, family[kLeft], values[3]);
      break;
    default:
      break;  // none, or more than four: nothing
  }
}

// Words go on as written, so "thin" stays a keyword here, while expandBorder turns it into "2px".
void expandBoxSides(DeclarationSink& sink, std::string_view value, const BoxSideFamily& family) {
  BoxValues words;
  forEachWord(value, [&](std::string_view word) { words.add(word); });
  distributeBoxSides(sink, words, family);
}

// Each word joins the first group whose test accepts it, and a word that fits none is dropped.
// "solid 1px Red" gives one style, one width and the colour "red", and so twelve declarations:
// four widths, four styles, four colours.
void expandBorder(DeclarationSink& sink, std::string_view value) {
  BoxValues widths;
  BoxValues styles;
  BoxValues colours;
  StoredColours stored;
  forEachWord(value, [&](std::string_view word) {
    if (isLength(word)) {
      widths.add(word);
    } else if (isBorderStyle(word)) {
      styles.add(word);
    } else if (isColour(word)) {
      // Only the first four are ever distributed; a fifth makes the group add nothing.
      colours.add(colours.count < 4 ? stored.store(word) : word);
    } else if (const int n = borderWidthKeyword(trimmedRight(word)); n != 0) {
      // pixels returns views of string literals, so they are still valid when the widths are
      // distributed after the loop.
      widths.add(pixels(n));
    }
  });
  distributeBoxSides(sink, widths, kBorderWidthSides);
  distributeBoxSides(sink, styles, kBorderStyleSides);
  distributeBoxSides(sink, colours, kBorderColorSides);
}

// Nothing is gathered: each recognised word is declared at once, so "1px 2px" adds two widths for
// the same side. `side` indexes the families unchecked and must be below 4.
void expandBorderSide(DeclarationSink& sink, std::size_t side, std::string_view value) {
  const PropertyId width = kBorderWidthSides[side];
  const PropertyId style = kBorderStyleSides[side];
  const PropertyId colour = kBorderColorSides[side];
  StoredColours stored;
  forEachWord(value, [&](std::string_view word) {
    if (isLength(word)) {
      addDeclaration(sink, width, word);
    } else if (const int n = borderWidthKeyword(word); n != 0) {
      addDeclaration(sink, width, pixels(n));
    } else if (isBorderStyle(word)) {
      addDeclaration(sink, style, word);
    } else if (isColour(word)) {
      addDeclaration(sink, colour, stored.store(word));
    }
  });
}

// Joins the accepted words into one value: "underline blink line-through" becomes "underline
// line-through ", whose last space addDeclaration trims.
void expandTextDecoration(DeclarationSink& sink, std::string_view value) {
  std::string kept;
  forEachWord(value, [&](std::string_view word) {
    if (word == "line-through" || word == "underline" || word == "none") {
      kept += word;
      kept += ' ';
    }
  });
  // Without an accepted word nothing may be added here, because the check for this property takes
  // any text, even an empty one.
  if (!kept.empty()) addDeclaration(sink, property::kTextDecoration, kept);
}

void expandListStyle(DeclarationSink& sink, std::string_view value) {
  forEachWord(value, [&](std::string_view word) {
    // The word is looked up as written, without folding. The type test below relies on the ids
    // from kDisc to kUpperLatin being consecutive list types.
    const ValueId k = valueIdOf(word);
    if (k == value::kOutside || k == value::kInside) {
      addDeclaration(sink, property::kListStylePosition, word);
    } else if ((k >= value::kDisc && k <= value::kUpperLatin) || k == value::kArmenian ||
               k == value::kGeorgian) {
      addDeclaration(sink, property::kListStyleType, word);
    }
  });
}

void expandBackground(DeclarationSink& sink, std::string_view value) {
  bool found = false;
  StoredColours stored;
  forEachWord(value, [&](std::string_view word) {
    // forEachWord cannot be stopped early, so once a colour is found the remaining words are
    // passed over: "red blue" adds only "red".
    if (found || !isColour(word)) return;
    addDeclaration(sink, property::kBackgroundColor, stored.store(word));
    found = true;
  });
}

void expandFontFamily(DeclarationSink& sink, std::string_view value) {
  const std::size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return;  // empty, or only spaces
  std::string_view family;
  if (isQuote(value[0])) {
    const std::string_view rest = value.substr(1);
    // Only the same kind of quote closes the name, so commas and the other quote may stand inside
    // it. When none closes it, find gives npos and the name runs to the end.
    family = rest.substr(0, rest.find(value[0]));
  } else {
    family = value.substr(first);
    family = family.substr(0, family.find(','));
  }
  while (!family.empty() && family.front() == ' ') family.remove_prefix(1);
  family = trimmedRight(family);
  if (!family.empty()) addDeclaration(sink, property::kFontFamily, family);
}

// Cuts the words by hand instead of using forEachWord, because a quoted family has to be taken
// from the whole value, beyond the word where it starts.
void expandFont(DeclarationSink& sink, std::string_view value) {
  bool familyTaken = false;
  std::string folded;
  std::size_t start = 0;
  for (;;) {
    // The end of the value counts as a space.
    const std::size_t space = std::min(value.find(' ', start), value.size());
    const std::string_view word = value.substr(start, space - start);

    // A quoted family runs to the matching quote, across spaces, or to the end.
    std::string_view family = word;
    if (!word.empty() && isQuote(word[0])) {
      const std::size_t close = value.find(word[0], start + 1);
      family = value.substr(start + 1,
                            close == std::string_view::npos ? std::string_view::npos : close - start - 1);
    }

    // Keywords and sizes are recognised and stored in this lower-case copy; `family` still views
    // the original value, so a family name keeps its capitals.
    folded.assign(word);
    toLowerAscii(folded);
    const ValueId k = valueIdOf(folded);
    if (k == value::kItalic || k == value::kOblique || k == value::kNormal) {
      // "normal" is taken as a style before the weight test is reached, so it sets neither the
      // variant nor the weight.
      addDeclaration(sink, property::kFontStyle, folded);
    } else if (k == value::kSmallCaps) {
      addDeclaration(sink, property::kFontVariant, folded);
    } else if (k >= value::kBold && k <= value::kN900) {
      addDeclaration(sink, property::kFontWeight, folded);
    } else if (isInteger(folded) || isLength(folded)) {
      const std::string_view size(folded);
      // "12px/14px" gets this far because isLength looks no further than the unit. It is split
      // into size "12px" and line height "14px", each then checked separately.
      if (const std::size_t slash = size.find('/'); slash != std::string_view::npos) {
        addDeclaration(sink, property::kFontSize, size.substr(0, slash));
        addDeclaration(sink, property::kLineHeight, size.substr(slash + 1));
      } else {
        addDeclaration(sink, property::kFontSize, size);
      }
    } else if (!familyTaken) {
      // For "12px 'Times New Roman'" the whole name is handed over at the word "'Times"; the loop
      // then still visits "New" and "Roman'", which familyTaken keeps from being taken as
      // families.
      expandFontFamily(sink, family);
      familyTaken = true;  // even when the candidate added nothing
    }

    std::size_t next = space + 1;
    while (next < value.size() && isWhiteSpace(value[next])) ++next;
    if (next >= value.size()) break;
    start = next;
  }
}

void expandDeclaration(DeclarationSink& sink, std::string_view name, std::string_view value) {
  using namespace property;
  // A shorthand needs a case below: without one it reaches the default, where isValidValue refuses
  // it and nothing is added.
  const PropertyId id = propertyIdOf(name);
  switch (id) {
    case kNone:
      return;
    case kFontFamily:
      return expandFontFamily(sink, value);
    case kTextDecoration:
      return expandTextDecoration(sink, value);
    case kBackground:
      return expandBackground(sink, value);
    case kBorder:
      return expandBorder(sink, value);
    case kBorderColor:
      return expandBoxSides(sink, value, kBorderColorSides);
    case kBorderStyle:
      return expandBoxSides(sink, value, kBorderStyleSides);
    case kBorderWidth:
      return expandBoxSides(sink, value, kBorderWidthSides);
    case kMargin:
      return expandBoxSides(sink, value, kMarginSides);
    case kPadding:
      return expandBoxSides(sink, value, kPaddingSides);
    case kBorderTop:
      return expandBorderSide(sink, 0, value);  // top
    case kBorderRight:
      return expandBorderSide(sink, 1, value);  // right
    case kBorderBottom:
      return expandBorderSide(sink, 2, value);  // bottom
    case kBorderLeft:
      return expandBorderSide(sink, 3, value);  // left
    case kFont:
      return expandFont(sink, value);
    case kListStyle:
      return expandListStyle(sink, value);
    default:
      // Single properties, and "outline", whose check rejects it as every shorthand.
      return addDeclaration(sink, id, value);
  }
}

}  // namespace cssfilter
