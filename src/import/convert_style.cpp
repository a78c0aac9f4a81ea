// Style records: the display value decides the kind of host style and whether the style is
// table-like; then the table-cell, paragraph, list and character conversions run in the
// order in which their entries appear in the record, and the page-break entries close it.
#include <algorithm>
#include <limits>
#include <optional>

#include "import/style_converter.h"
#include "model/colour.h"
#include "vocabulary/text.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;
namespace code = layout::keyword_code;

// Values up to this length are read again wherever they are read; only longer ones are
// remembered, which real style sheets hardly ever have.
constexpr std::size_t kShortValueBytes = 64;

struct DisplayChoice {
  std::optional<std::uint32_t> code;  // the display entry's keyword code, if one is written
  std::optional<std::uint16_t> kind;  // the style kind, when the display value sets one
  bool tableMode = false;
  bool convertsFurther = true;  // false: the record ends after its display entry
};

// The choice for a declared display keyword; a style without one is decided by its cell
// properties in convertStyle.
std::optional<DisplayChoice> displayChoiceFor(ValueId display) {
  constexpr std::uint16_t paragraph = layout::kParagraphStyle;
  switch (display) {
    case value::kInline:
      return DisplayChoice{code::kInline, layout::kCharacterStyle, false, true};
    case value::kBlock:
      return DisplayChoice{code::kBlock, paragraph, false, true};
    case value::kListItem:
      return DisplayChoice{code::kListItem, paragraph, false, true};
    case value::kTable:
      return DisplayChoice{code::kTable, paragraph, true, true};
    case value::kInlineTable:
      return DisplayChoice{code::kInlineTable, paragraph, true, true};
    case value::kTableRow:
      return DisplayChoice{code::kTableRow, paragraph, true, true};
    case value::kTableCell:
      return DisplayChoice{code::kTableCell, paragraph, true, true};
    // Styles the host has no use for: the display entry alone, the kind left unclassified.
    case value::kNone:
      return DisplayChoice{code::kNone, std::nullopt, false, false};
    case value::kRunIn:
      return DisplayChoice{code::kRunIn, std::nullopt, false, false};
    case value::kTableRowGroup:
      return DisplayChoice{code::kTableRowGroup, std::nullopt, false, false};
    case value::kTableHeaderGroup:
      return DisplayChoice{code::kTableHeaderGroup, std::nullopt, false, false};
    case value::kTableFooterGroup:
      return DisplayChoice{code::kTableFooterGroup, std::nullopt, false, false};
    case value::kTableColumnGroup:
      return DisplayChoice{code::kTableColumnGroup, std::nullopt, false, false};
    case value::kTableColumn:
      return DisplayChoice{code::kTableColumn, std::nullopt, false, false};
    case value::kTableCaption:
      return DisplayChoice{code::kTableCaption, std::nullopt, false, false};
    default:
      return std::nullopt;  // not declared, or not written as a lower-case keyword
  }
}

// The code of a page-break keyword entry, if the value is one the host knows.
std::optional<std::uint32_t> pageBreakCode(ValueId value) {
  switch (value) {
    case value::kLeft:
      return code::kLeft;
    case value::kRight:
      return code::kRight;
    case value::kAuto:
      return code::kAuto;
    case value::kAlways:
      return code::kAlways;
    case value::kAvoid:
      return code::kAvoid;
    default:
      return std::nullopt;
  }
}

}  // namespace

void StyleConverter::convert() {
  tableMode_ = false;
  // A style without declarations keeps its zero header and its name.
  if (!style_.hasDeclarations) return;

  DisplayChoice choice;
  if (const auto declared = displayChoiceFor(valueId(property::kDisplay))) {
    choice = *declared;
  } else if (hasCellProperty()) {
    choice = DisplayChoice{code::kTableCell, layout::kParagraphStyle, true, true};
  } else {
    choice = DisplayChoice{std::nullopt, layout::kParagraphStyle, false, true};
  }
  if (choice.kind) setHeader<RecordHeader::StyleKind>(*choice.kind);
  tableMode_ = choice.tableMode;
  if (choice.code) writeDisplayEntry(*choice.code);
  if (!choice.convertsFurther) return;

  if (tableMode_) convertTableCell();
  convertParagraph();
  convertList();
  convertCharacter();
  convertPageBreaks();

  // Numbered lists set the level themselves; every other converted style gets level 1 too.
  if (headerField<RecordHeader::NumberingLevel>() == 0) {
    setHeader<RecordHeader::NumberingLevel>(1);
    addParagraphAttributeFlags(layout::paragraph_attribute::kNumberingLevel);
  }
}

// The cell properties run as one id range each: the border colours, styles and widths
// (top, right, bottom, left in each), and the paddings.
static_assert(property::kBorderTopColor + 11 == property::kBorderLeftWidth &&
              property::kBorderTopStyle == property::kBorderTopColor + 4 &&
              property::kBorderTopWidth == property::kBorderTopColor + 8);
static_assert(property::kPaddingTop + 3 == property::kPaddingLeft &&
              property::kPaddingRight == property::kPaddingTop + 1 &&
              property::kPaddingBottom == property::kPaddingTop + 2);

bool StyleConverter::hasCellProperty() const {
  // Only keyword values count: a padding (always a length) or a border colour written as a
  // hex value does not make a style a table cell.
  for (PropertyId id = property::kBorderTopColor; id <= property::kBorderLeftWidth; ++id)
    if (valueId(id) != value::kUnknown) return true;
  for (PropertyId id = property::kPaddingTop; id <= property::kPaddingLeft; ++id)
    if (valueId(id) != value::kUnknown) return true;
  return valueId(property::kVerticalAlign) != value::kUnknown;
}

void StyleConverter::convertPageBreaks() {
  if (const auto before = pageBreakCode(valueId(property::kPageBreakBefore)))
    writeKeywordEntry(layout::entry_kind::kPageBreakBefore, *before);
  if (const auto after = pageBreakCode(valueId(property::kPageBreakAfter)))
    writeKeywordEntry(layout::entry_kind::kPageBreakAfter, *after);
}

void StyleConverter::writeDisplayEntry(std::uint32_t code) {
  // In table mode the head announces 52 bytes: the table-cell block that completes the entry
  // is appended by the table-cell conversion, right after this head.
  using layout::AttributeEntry;
  writer_.writeEntryHead(tableMode_ ? AttributeEntry::kTableDisplaySize : AttributeEntry::kKeywordSize,
                         layout::entry_kind::kDisplay, code, 0);
}

std::string_view StyleConverter::valueText(PropertyId id) const {
  const flat::Declaration* declaration = style_[id];
  return declaration == nullptr ? std::string_view() : declaration->value();
}

namespace {

// `read` of the value of `declaration`: a long value is read once per import and kept in
// `kept`, so that a value shared by many styles costs its length once, not once a style.
template <typename T, typename Read>
T readOnce(std::unordered_map<const flat::Declaration*, T>& kept, const flat::Declaration& declaration,
           Read read) {
  if (declaration.value().size() <= kShortValueBytes) return read(declaration.value());
  const auto [found, inserted] = kept.try_emplace(&declaration);
  if (inserted) found->second = read(declaration.value());
  return found->second;
}

// A decimal integer as a C library reads one: leading white space, an optional sign, then
// digits up to the first other character; no digits give 0. Saturates instead of
// overflowing, so twenty digits of widows are simply "many".
std::int64_t readInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= limit; ++i)
    value = std::min(value * 10 + (text[i] - '0'), limit + 1);
  return negative ? -value : value;
}

// The words of a text-decoration value, separated by blanks, left to right; a later word
// wins for the field it touches.
Decoration readDecoration(std::string_view words) {
  Decoration decoration;
  for (std::size_t position = 0; position < words.size();) {
    if (words[position] == ' ') {
      ++position;
      continue;
    }
    const std::size_t end = std::min(words.find(' ', position), words.size());
    switch (valueIdOf(words.substr(position, end - position))) {
      case value::kNone:
        decoration.underline = 0;
        decoration.strikeOut = 0;
        break;
      case value::kLineThrough:
        decoration.strikeOut = 1;
        break;
      case value::kUnderline:
        decoration.underline = 1;
        break;
      default:  // overline, blink and unknown words have no host equivalent
        break;
    }
    position = end;
  }
  return decoration;
}

}  // namespace

LengthValue StyleConverter::lengthOf(PropertyId id) {
  const flat::Declaration* declaration = style_[id];
  if (declaration == nullptr) return parseLength({});
  return readOnce(readValues_.lengths, *declaration, parseLength);
}

std::uint32_t StyleConverter::colourOf(PropertyId id) {
  const flat::Declaration* declaration = style_[id];
  if (declaration == nullptr) return parseColour({});
  return readOnce(readValues_.colours, *declaration, parseColour);
}

Decoration StyleConverter::decorationOf(PropertyId id) {
  const flat::Declaration* declaration = style_[id];
  if (declaration == nullptr) return {};
  return readOnce(readValues_.decorations, *declaration, readDecoration);
}

std::int64_t StyleConverter::integerOf(PropertyId id, std::int64_t undeclared) {
  const flat::Declaration* declaration = style_[id];
  if (declaration == nullptr) return undeclared;
  return readOnce(readValues_.integers, *declaration, readInteger);
}

}  // namespace cssfilter
