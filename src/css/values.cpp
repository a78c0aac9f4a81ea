// Declaration values: the per-property checks and the value tests behind them.
#include "css/values.h"

#include <array>

#include "model/colour.h"
#include "vocabulary/char_class.h"
#include "vocabulary/colour_names.h"
#include "vocabulary/text.h"

namespace cssfilter {
namespace {

// Border width keywords in the order that gives their pixels: position i is 2 i + 2.
constexpr std::array<std::string_view, 3> kBorderWidthKeywords = {"thin", "medium", "thick"};

constexpr bool isUnit(char first, char second) {
  switch (first) {
    case 'c':
      return second == 'm';
    case 'e':
      return second == 'm';
    case 'i':
      return second == 'n';
    case 'm':
      return second == 'm';
    case 'p':
      return second == 't' || second == 'x' || second == 'c';
    default:
      return false;
  }
}

constexpr bool inRange(ValueId k, ValueId first, ValueId last) { return k >= first && k <= last; }

}  // namespace

bool isLength(std::string_view text) {
  if (text.empty()) return false;
  if (!isDigit(text[0]) && text[0] != '-' && text[0] != '.') return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  while (i < text.size() && isNumericChar(text[i])) ++i;
  if (i == text.size()) return false;
  if (text[i] == '%') return true;
  if (i + 1 == text.size()) return false;
  return isUnit(text[i], text[i + 1]);
}

bool isInteger(std::string_view text) {
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

bool isColour(std::string_view text) {
  text = trimmedRight(text);
  if (text.size() < 3) return false;
  if (text.starts_with("rgb")) return true;
  if (text[0] == '#') {
    if (text.size() != 4 && text.size() != 7) return false;
    for (std::size_t i = 1; i < text.size(); ++i)
      if (!isHexDigit(text[i])) return false;
    return true;
  }
  char buffer[kLongestColourName];
  const std::string_view name = foldedInto(text, buffer);
  return !name.empty() && isColourName(name);
}

bool isBorderStyle(std::string_view text) {
  return inRange(foldedValueIdOf(text), value::kNone, value::kOutset);
}

int borderWidthKeyword(std::string_view text) {
  char buffer[kLongestKeyword];
  const std::string_view word = foldedInto(text, buffer);
  for (std::size_t i = 0; i < kBorderWidthKeywords.size(); ++i)
    if (word == kBorderWidthKeywords[i]) return static_cast<int>(2 * i + 2);
  return 0;
}

bool isValidValue(PropertyId id, std::string_view text, ValueId& exactKeyword) {
  using namespace property;
  exactKeyword = value::kUnknown;
  // The properties that take any text, and those that take none, need no folded copy.
  switch (id) {
    case kFontFamily:
    case kTextDecoration:
      exactKeyword = valueIdOf(text);
      return true;
    case kQuotes:
      exactKeyword = valueIdOf(text);
      return !text.empty();
    default:
      if (id <= kNone || id >= kFirstShorthand) return false;
      break;
  }
  // Values are short but for the odd one: those fold on the stack.
  char buffer[64];
  std::string longText;
  std::string_view folded = foldedInto(text, buffer);
  if (folded.size() != text.size()) {
    longText.assign(text);
    toLowerAscii(longText);
    folded = longText;
  }
  const ValueId k = valueIdOf(folded);
  // The folded text is the text itself when it has no capital letter.
  exactKeyword = folded == text ? k : valueIdOf(text);

  switch (id) {
    case kBackgroundAttachment:
      return k == value::kFixed || k == value::kScroll;
    case kBackgroundColor:
    case kBorderTopColor:
    case kBorderRightColor:
    case kBorderBottomColor:
    case kBorderLeftColor:
    case kColor:
    case kTextDecorationColor:
      return isColour(folded);
    case kBorderCollapse:
      return k == value::kCollapse || k == value::kSeparate;
    case kBorderSpacing:
    case kMarginTop:
    case kMarginRight:
    case kMarginBottom:
    case kMarginLeft:
    case kMaxHeight:
    case kMaxWidth:
    case kMinHeight:
    case kMinWidth:
    case kPaddingTop:
    case kPaddingRight:
    case kPaddingBottom:
    case kPaddingLeft:
    case kTextIndent:
    case kWidth:
      return isLength(folded);
    case kBorderTopStyle:
    case kBorderRightStyle:
    case kBorderBottomStyle:
    case kBorderLeftStyle:
    case kOutlineStyle:
      return inRange(k, value::kNone, value::kOutset);
    case kBorderTopWidth:
    case kBorderRightWidth:
    case kBorderBottomWidth:
    case kBorderLeftWidth:
    case kOutlineWidth:
      return k == value::kMedium || k == value::kThick || k == value::kThin || isLength(folded);
    case kBottom:
    case kHeight:
    case kLeft:
    case kRight:
    case kTop:
      return k == value::kAuto || isLength(folded);
    case kCaptionSide:
      return k == value::kTop || k == value::kBottom;
    case kClear:
      return k == value::kNone || k == value::kLeft || k == value::kRight || k == value::kBoth;
    case kDirection:
      return k == value::kLtr || k == value::kRtl;
    case kDisplay:
      return k == value::kNone || inRange(k, value::kInline, value::kRunIn) ||
             inRange(k, value::kTable, value::kTableCaption);
    case kEmptyCells:
      return k == value::kShow || k == value::kHide;
    case kFloat:
      return k == value::kNone || k == value::kLeft || k == value::kRight;
    case kFontSize:
      // The size keywords are not accepted here, only numbers.
      return isLength(folded) || isInteger(folded);
    case kFontStyle:
      return k == value::kItalic || k == value::kOblique || k == value::kNormal;
    case kFontVariant:
      return k == value::kSmallCaps || k == value::kNormal;
    case kFontWeight:
      return inRange(k, value::kNormal, value::kN900);
    case kLetterSpacing:
    case kLineHeight:
    case kWordSpacing:
      return k == value::kNormal || isLength(folded);
    case kListStylePosition:
      return k == value::kOutside || k == value::kInside;
    case kListStyleType:
      // Not "hebrew", nor the East Asian kinds after "georgian".
      return k == value::kNone || inRange(k, value::kDisc, value::kUpperLatin) || k == value::kArmenian ||
             k == value::kGeorgian;
    case kOrphans:
    case kWidows:
      return isInteger(folded);
    case kOutlineColor:
      return k == value::kInvert || isColour(folded);
    case kOverflow:
      return k == value::kHidden || k == value::kAuto || k == value::kVisible || k == value::kScroll;
    case kPageBreakAfter:
    case kPageBreakBefore:
      return k == value::kLeft || k == value::kRight || k == value::kAuto || k == value::kAlways ||
             k == value::kAvoid;
    case kPageBreakInside:
      return k == value::kAuto || k == value::kAvoid;
    case kPosition:
      return k == value::kAbsolute || k == value::kFixed || k == value::kRelative || k == value::kStatic;
    case kTableLayout:
      return k == value::kAuto || k == value::kFixed;
    case kTextAlign:
      return inRange(k, value::kLeft, value::kJustify);
    case kTextTransform:
      return k == value::kNone || inRange(k, value::kCapitalize, value::kLowercase);
    case kUnicodeBidi:
      return k == value::kNormal || k == value::kBidiOverride || k == value::kEmbed;
    case kVerticalAlign:
      // Keywords only; a length is not accepted.
      return inRange(k, value::kBaseline, value::kTextBottom);
    case kVisibility:
      return k == value::kHidden || k == value::kVisible || k == value::kCollapse;
    case kWhiteSpace:
      return k == value::kNormal || k == value::kNowrap || k == value::kPre;
    case kZIndex:
      return k == value::kAuto || isInteger(folded);
    default:
      // Properties the filter never reads, every shorthand (expanded before it gets here)
      // and unknown names.
      return false;
  }
}

void addDeclaration(DeclarationSink& sink, PropertyId id, std::string_view value) {
  const std::string_view trimmed = trimmedRight(value);
  ValueId keyword;
  if (!isValidValue(id, trimmed, keyword)) return;
  const std::string_view stored = withoutEnclosingQuotes(trimmed);
  // Without its quotes the text is another, whose keyword is looked up again.
  sink.add(id, stored, stored.size() == trimmed.size() ? keyword : valueIdOf(stored));
}

}  // namespace cssfilter
