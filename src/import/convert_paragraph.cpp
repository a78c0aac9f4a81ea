// Paragraph formatting: alignment, page breaks, widow and orphan control, line spacing,
// indents, borders and margins reach the paragraph fields of the record header; lists set
// the list fields; white-space, the box properties and float become attribute entries.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "import/style_converter.h"
#include "model/length.h"
#include "vocabulary/text.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;
namespace paragraph_attribute = layout::paragraph_attribute;
namespace paragraph_flag = layout::paragraph_flag;
namespace entry_kind = layout::entry_kind;
namespace code = layout::keyword_code;
using layout::AttributeEntry;

// Border line styles of the summary: 7 double, 6 any other visible line, 2 no line.
constexpr int kDoubleLine = 7, kSingleLine = 6, kNoLine = 2;

int lineStyleOf(std::string_view text) {
  switch (valueIdOf(text)) {
    case value::kDouble:
      return kDoubleLine;
    case value::kDotted:
    case value::kDashed:
    case value::kSolid:
    case value::kGroove:
    case value::kRidge:
    case value::kInset:
    case value::kOutset:
      return kSingleLine;
    default:  // none, hidden, and anything not written as a lower-case keyword
      return kNoLine;
  }
}

// Side positions of the summary and of the margins: left, top, right, bottom.
enum Side { kLeftSide = 0, kTopSide = 1, kRightSide = 2, kBottomSide = 3 };

// The summary position of a border property, for the per-side families that run top,
// right, bottom, left.
static_assert(property::kBorderRightWidth == property::kBorderTopWidth + 1 &&
              property::kBorderBottomWidth == property::kBorderTopWidth + 2 &&
              property::kBorderLeftWidth == property::kBorderTopWidth + 3);
static_assert(property::kBorderRightStyle == property::kBorderTopStyle + 1 &&
              property::kBorderBottomStyle == property::kBorderTopStyle + 2 &&
              property::kBorderLeftStyle == property::kBorderTopStyle + 3);
static_assert(property::kMarginRight == property::kMarginTop + 1 &&
              property::kMarginBottom == property::kMarginTop + 2 &&
              property::kMarginLeft == property::kMarginTop + 3);
constexpr Side sideOfTopRightBottomLeft(int offset) {
  constexpr Side order[4] = {kTopSide, kRightSide, kBottomSide, kLeftSide};
  return order[offset];
}

}  // namespace

void StyleConverter::convertParagraph() {
  std::uint16_t flags = 0;
  switch (valueId(property::kTextAlign)) {
    case value::kRight:
      flags |= paragraph_flag::kAlignRight;
      break;
    case value::kCenter:
      flags |= paragraph_flag::kAlignCentre;
      break;
    case value::kJustify:
      flags |= paragraph_flag::kAlignJustify;
      break;
    default:
      break;  // left is the host's default alignment
  }
  if (valueId(property::kPageBreakInside) == value::kAvoid) flags |= paragraph_flag::kKeepTogether;
  if (valueId(property::kPageBreakAfter) == value::kAvoid) flags |= paragraph_flag::kKeepWithNext;
  if (valueId(property::kPageBreakBefore) == value::kAlways) flags |= paragraph_flag::kPageBreak;

  // Widow and orphan control: the larger of the two counts; an undeclared one counts as 2,
  // so nearly every record carries the two-line control.
  const std::int64_t lines = std::max(integerOf(property::kWidows, 2), integerOf(property::kOrphans, 2));
  if (lines == 2)
    flags |= paragraph_flag::kWidows2;
  else if (lines == 3)
    flags |= paragraph_flag::kWidows3;
  else if (lines >= 4)
    flags |= paragraph_flag::kWidows4;

  if (flags != 0) {
    setHeader<RecordHeader::ParagraphFlags>(flags);
    addParagraphAttributeFlags(paragraph_attribute::kParagraphFlags);
  }

  if (const std::string_view lineHeight = valueText(property::kLineHeight); !lineHeight.empty()) {
    std::optional<std::uint16_t> spacing;
    if (equalsFolded(lineHeight, "normal")) {
      spacing = 100;
    } else {
      const LengthValue length = lengthOf(property::kLineHeight);
      if (isAbsoluteUnit(length.unit)) {
        // Bit 15 marks twips; the low 15 bits hold them.
        spacing = static_cast<std::uint16_t>(low16(lengthToTwips(length.number, length.unit)) | 0x8000);
      } else if (length.unit == LengthUnit::Em) {
        // The number is truncated before it is scaled: 1.5em is single spacing.
        spacing = low16(truncateToInt32(std::trunc(length.number) * 100));
      } else if (length.unit == LengthUnit::Percent) {
        spacing = low16(truncateToInt32(length.number));
      }
    }
    if (spacing) {
      setHeader<RecordHeader::LineSpacing>(*spacing);
      addParagraphAttributeFlags(paragraph_attribute::kLineSpacing);
    }
  }

  if (!tableMode_) {
    if (!valueText(property::kTextIndent).empty()) {
      const LengthValue length = lengthOf(property::kTextIndent);
      if (isAbsoluteUnit(length.unit)) {
        setHeader<RecordHeader::FirstLineIndent>(signedLow16(lengthToTwips(length.number, length.unit)));
        addParagraphAttributeFlags(paragraph_attribute::kFirstLineIndent);
      } else if (length.unit == LengthUnit::Percent) {
        writeNumericEntry(entry_kind::kRelativeFirstLineIndent, AttributeEntry::kUnitPercent,
                          truncateToInt32(length.number));
      } else if (length.unit == LengthUnit::Em) {
        writeNumericEntry(entry_kind::kRelativeFirstLineIndent, AttributeEntry::kUnitPercent,
                          truncateToInt32(length.number * 100));
      }
    }

    const BorderSummary borders = summariseBorders();
    if (borders.someSideGiven) {
      setHeader<RecordHeader::BorderWidth>(low16(borders.smallestWidthTwips));
      addParagraphAttributeFlags(paragraph_attribute::kBorderWidth);
      if (borders.smallestWidthTwips != 0) {
        setHeader<RecordHeader::BorderFlags>(low16(borders.sideFlags));
        addParagraphAttributeFlags(paragraph_attribute::kBorderFlags);
      }
    }

    convertMarginsAndBoxes();
  }

  // In table mode this is the record's second float entry; the table-cell conversion wrote
  // the first.
  convertFloat();

  switch (valueId(property::kWhiteSpace)) {
    case value::kNormal:
      writeKeywordEntry(entry_kind::kWhiteSpace, code::kNormal);
      break;
    case value::kPre:
      writeKeywordEntry(entry_kind::kWhiteSpace, code::kPre);
      break;
    case value::kNowrap:
      writeKeywordEntry(entry_kind::kWhiteSpace, code::kNowrap);
      break;
    default:
      break;
  }
}

void StyleConverter::convertList() {
  std::uint16_t listType = 0;
  std::uint8_t bullet = 0;
  switch (valueId(property::kListStyleType)) {
    case value::kNone:
      listType = 1;
      break;
    case value::kDisc:
      listType = 2, bullet = 0xB7;
      break;
    case value::kCircle:
      listType = 2, bullet = 0x6F;
      break;
    case value::kSquare:
      listType = 2, bullet = 0x7F;
      break;
    case value::kLowerRoman:
      listType = 7;
      break;
    case value::kUpperRoman:
      listType = 6;
      break;
    case value::kLowerAlpha:
    case value::kLowerLatin:
      listType = 4;
      break;
    case value::kUpperAlpha:
    case value::kUpperLatin:
      listType = 5;
      break;
    // Numbering systems the host lacks become decimal numbers.
    case value::kDecimal:
    case value::kDecimalLeadingZero:
    case value::kLowerGreek:
    case value::kArmenian:
    case value::kGeorgian:
      listType = 3;
      break;
    default:
      return;
  }

  // The list indents replace any margin-left and text-indent of the paragraph conversion,
  // also for a list without markers.
  addParagraphAttributeFlags(paragraph_attribute::kLeftIndent | paragraph_attribute::kFirstLineIndent |
                             paragraph_attribute::kListType);
  setHeader<RecordHeader::LeftIndent>(360);
  setHeader<RecordHeader::FirstLineIndent>(-360);
  setHeader<RecordHeader::ListType>(listType);
  if (listType == 1) return;

  if (listType == 2) {
    addParagraphAttributeFlags(paragraph_attribute::kListWordC | paragraph_attribute::kBulletChar |
                               paragraph_attribute::kBulletWord);
    setHeader<RecordHeader::BulletChar>(bullet);
    setHeader<RecordHeader::ListWordC>(0);
    setHeader<RecordHeader::BulletWord>(0xFFFF);
  } else {
    addParagraphAttributeFlags(paragraph_attribute::kNumberingLevel | paragraph_attribute::kListWordC |
                               paragraph_attribute::kNumberingStart);
    setHeader<RecordHeader::NumberingStart>(1);
    setHeader<RecordHeader::NumberingLevel>(1);
    setHeader<RecordHeader::ListWordC>(32);
  }
  addParagraphAttributeFlags(paragraph_attribute::kListByte);
  setHeader<RecordHeader::ListByte>(32);

  if (valueId(property::kListStylePosition) == value::kInside) {
    addParagraphAttributeFlags(paragraph_attribute::kLeftIndent | paragraph_attribute::kFirstLineIndent);
    setHeader<RecordHeader::LeftIndent>(0);
    setHeader<RecordHeader::FirstLineIndent>(0);
  }
}

StyleConverter::BorderSummary StyleConverter::summariseBorders() {
  BorderSummary summary;
  std::array<int, 4> lineStyles = {0, 0, 0, 0};
  // Each side takes the last width and the last style declared for it, in the order
  // written, whichever shorthand or longhand they came from: the merged values.
  for (int offset = 0; offset < 4; ++offset) {
    const Side side = sideOfTopRightBottomLeft(offset);
    const auto widthProperty = static_cast<PropertyId>(property::kBorderTopWidth + offset);
    const auto styleProperty = static_cast<PropertyId>(property::kBorderTopStyle + offset);
    if (isDeclared(widthProperty)) {
      // thin and thick give 0 here, and medium, a font-size keyword to parseLength, -220.
      const LengthValue length = lengthOf(widthProperty);
      summary.widthsTwips[side] = lengthToTwips(length.number, length.unit);
    }
    if (isDeclared(styleProperty)) lineStyles[side] = lineStyleOf(valueText(styleProperty));
  }

  constexpr std::array<std::uint32_t, 4> sideFlag = {0x1, 0x4, 0x2, 0x8};  // left, top, right, bottom
  int runningStyle = 0;
  for (int side = kLeftSide; side <= kBottomSide; ++side) {
    std::int32_t& width = summary.widthsTwips[side];
    if (width < 0) continue;  // not given
    summary.someSideGiven = true;
    if (width > 0 && lineStyles[side] != kNoLine) {
      // A side whose style is not declared (0) shows a line too; while the running style is
      // 0 the next visible side starts the summary again.
      const auto widthTwips = static_cast<std::uint32_t>(width);
      if (runningStyle == 0) {
        summary.smallestWidthTwips = widthTwips;
        runningStyle = lineStyles[side];
      } else {
        summary.smallestWidthTwips = std::min(summary.smallestWidthTwips, widthTwips);
        if (lineStyles[side] != runningStyle) runningStyle = kSingleLine;  // mixed lines count as single
      }
      summary.sideFlags |= sideFlag[side];
    } else {
      width = 0;
    }
  }
  if (summary.someSideGiven) summary.sideFlags |= runningStyle == kDoubleLine ? 0x40 : 0x20;
  return summary;
}

void StyleConverter::convertMargins() {
  struct Margin {
    double number = -1;
    LengthUnit unit = LengthUnit::Unknown;
  };
  std::array<Margin, 4> margins;  // left, top, right, bottom: the last declaration of each
  for (int offset = 0; offset < 4; ++offset) {
    const auto id = static_cast<PropertyId>(property::kMarginTop + offset);
    if (!isDeclared(id)) continue;
    const LengthValue length = lengthOf(id);
    margins[sideOfTopRightBottomLeft(offset)] = {length.number, length.unit};
  }

  const bool allEqual = std::all_of(margins.begin(), margins.end(), [&](const Margin& margin) {
    return margin.number == margins[0].number && margin.unit == margins[0].unit;
  });
  std::array<std::int32_t, 4> twips;
  for (std::size_t side = 0; side < margins.size(); ++side)
    twips[side] =
        isAbsoluteUnit(margins[side].unit) ? lengthToTwips(margins[side].number, margins[side].unit) : -1;

  if (allEqual) {
    // One margin for all sides; a table-like style records it even when it is -1, that is
    // when no margin is declared or the margins are not absolute lengths.
    if (tableMode_) writeNumericEntry(entry_kind::kMargin, AttributeEntry::kUnitTwips, twips[kLeftSide]);
  } else {
    constexpr std::array<std::uint32_t, 4> kinds = {entry_kind::kMarginLeft, entry_kind::kMarginTop,
                                                    entry_kind::kMarginRight, entry_kind::kMarginBottom};
    for (std::size_t side = 0; side < twips.size(); ++side)
      if (twips[side] >= 0) writeNumericEntry(kinds[side], AttributeEntry::kUnitTwips, twips[side]);
  }

  if (twips[kLeftSide] >= 0) {
    setHeader<RecordHeader::LeftIndent>(signedLow16(twips[kLeftSide]));
    addParagraphAttributeFlags(paragraph_attribute::kLeftIndent);
  }
  if (twips[kTopSide] >= 0) {
    setHeader<RecordHeader::SpaceBefore>(signedLow16(twips[kTopSide]));
    addParagraphAttributeFlags(paragraph_attribute::kSpaceBefore);
  }
  if (twips[kRightSide] >= 0) {
    setHeader<RecordHeader::RightIndent>(signedLow16(twips[kRightSide]));
    addParagraphAttributeFlags(paragraph_attribute::kRightIndent);
  }
  if (twips[kBottomSide] >= 0) {
    setHeader<RecordHeader::SpaceAfter>(signedLow16(twips[kBottomSide]));
    addParagraphAttributeFlags(paragraph_attribute::kSpaceAfter);
  }
}

void StyleConverter::writeBoxValue(std::uint32_t kind, PropertyId id) {
  // Em is a plain number here, not scaled by 100 as in font sizes and indents.
  const LengthValue length = lengthOf(id);
  std::uint32_t unitCode = 0;
  std::int32_t value = 0;
  if (isAbsoluteUnit(length.unit)) {
    unitCode = AttributeEntry::kUnitTwips;
    value = lengthToTwips(length.number, length.unit);
  } else if (length.unit == LengthUnit::Percent || length.unit == LengthUnit::Em) {
    unitCode = AttributeEntry::kUnitPercent;
    value = truncateToInt32(length.number);
  } else {
    return;
  }
  if (value >= 0) writeNumericEntry(kind, unitCode, value);  // negative sizes and offsets are dropped
}

void StyleConverter::convertMarginsAndBoxes() {
  convertMargins();
  convertWidth();
  convertHeight();
  convertPosition();
  convertOffsets();
}

void StyleConverter::convertWidth() {
  if (!valueText(property::kWidth).empty()) writeBoxValue(entry_kind::kWidth, property::kWidth);
}

void StyleConverter::convertHeight() {
  const std::string_view height = valueText(property::kHeight);
  if (height.empty() || height == "auto") return;
  const LengthValue length = lengthOf(property::kHeight);
  if (isAbsoluteUnit(length.unit)) {
    const std::int32_t twips = lengthToTwips(length.number, length.unit);
    if (twips >= 0) writeNumericEntry(entry_kind::kHeight, AttributeEntry::kUnitTwips, twips);
  } else if (length.unit == LengthUnit::Percent) {
    const std::int32_t percent = truncateToInt32(length.number);
    if (percent >= 0) writeNumericEntry(entry_kind::kHeight, AttributeEntry::kUnitPercent, percent);
  }
}

void StyleConverter::convertPosition() {
  switch (valueId(property::kPosition)) {
    case value::kStatic:
      writeKeywordEntry(entry_kind::kPosition, code::kStatic);
      break;
    case value::kRelative:
      writeKeywordEntry(entry_kind::kPosition, code::kRelative);
      break;
    case value::kAbsolute:
      writeKeywordEntry(entry_kind::kPosition, code::kAbsolute);
      break;
    case value::kFixed:
      writeKeywordEntry(entry_kind::kPosition, code::kFixed);
      break;
    default:
      break;
  }
}

void StyleConverter::convertOffsets() {
  struct Offset {
    PropertyId property;
    std::uint32_t kind;
  };
  constexpr std::array<Offset, 4> offsets = {{{property::kTop, entry_kind::kTop},
                                              {property::kRight, entry_kind::kRight},
                                              {property::kBottom, entry_kind::kBottom},
                                              {property::kLeft, entry_kind::kLeft}}};
  for (const Offset& offset : offsets)
    if (!valueText(offset.property).empty()) writeBoxValue(offset.kind, offset.property);
}

void StyleConverter::convertFloat() {
  switch (valueId(property::kFloat)) {
    case value::kLeft:
      writeKeywordEntry(entry_kind::kFloat, code::kLeft);
      break;
    case value::kRight:
      writeKeywordEntry(entry_kind::kFloat, code::kRight);
      break;
    default:
      break;
  }
}

}  // namespace cssfilter
