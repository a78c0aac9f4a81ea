// Table-cell formatting: the 32-byte block that completes the display entry of a table-like
// style (border widths, paddings, background and vertical alignment), then the margin and
// box entries that the paragraph conversion leaves out for such styles.
#include <array>

#include "import/style_converter.h"
#include "model/colour.h"
#include "model/length.h"

namespace cssfilter {
namespace {

using layout::TableCellBlock;

// Cell flags. The side bits run left, top, right, bottom, unlike those of the border
// summary and of borderFlags, which run left, right, top, bottom.
constexpr std::array<std::uint32_t, 4> kBorderBit = {0x1, 0x2, 0x4, 0x8};  // left, top, right, bottom
constexpr std::array<std::uint32_t, 4> kPaddingBit = {0x10, 0x20, 0x40, 0x80};
constexpr std::uint32_t kNoBackgroundBit = 0x100;
constexpr std::uint32_t kVerticalAlignBit = 0x200;

}  // namespace

void StyleConverter::convertTableCell() {
  std::array<unsigned char, TableCellBlock::size> block{};
  const MutableByteView cell(block.data(), block.size());
  std::uint32_t flags = 0;

  // Border widths of the sides that show a line; the summary leaves every other side at 0
  // or below.
  const BorderSummary borders = summariseBorders();
  if (borders.someSideGiven) {
    for (std::size_t side = 0; side < 4; ++side) {
      const std::int32_t width = borders.widthsTwips[side];
      if (width <= 0) continue;
      cell.writeAt<std::uint16_t>(TableCellBlock::BorderLeft::offset + 2 * side, low16(width));
      flags |= kBorderBit[side];
    }
  }

  // Paddings: absolute lengths only, the last declaration of a side winning; the host's
  // default cell padding stays where none is given.
  constexpr std::array<PropertyId, 4> paddingProperty = {property::kPaddingLeft, property::kPaddingTop,
                                                         property::kPaddingRight, property::kPaddingBottom};
  std::array<std::int32_t, 4> paddings = {-1, -1, -1, -1};  // left, top, right, bottom
  for (std::size_t side = 0; side < 4; ++side) {
    if (!isDeclared(paddingProperty[side])) continue;
    const LengthValue length = lengthOf(paddingProperty[side]);
    paddings[side] = isAbsoluteUnit(length.unit) ? lengthToTwips(length.number, length.unit) : -1;
  }
  constexpr std::array<std::uint16_t, 4> defaultPadding = {30, 0, 30, 0};
  for (std::size_t side = 0; side < 4; ++side) {
    std::uint16_t padding = defaultPadding[side];
    if (paddings[side] >= 0) {
      padding = low16(paddings[side]);
      flags |= kPaddingBit[side];
    }
    cell.writeAt<std::uint16_t>(TableCellBlock::PaddingLeft::offset + 2 * side, padding);
  }

  std::uint32_t background = kNotAColour;
  if (!valueText(property::kBackgroundColor).empty()) background = colourOf(property::kBackgroundColor);
  if (background == kNotAColour) {
    background = layout::kBackColourNotSet;
    flags |= kNoBackgroundBit;
  }
  cell.write<TableCellBlock::BackColour>(background);

  std::uint8_t verticalAlign = 0;
  switch (valueId(property::kVerticalAlign)) {
    case value::kMiddle:
      verticalAlign = 1;
      break;
    case value::kBottom:
      verticalAlign = 2;
      break;
    default:
      break;
  }
  cell.write<TableCellBlock::VerticalAlign>(verticalAlign);
  flags |= kVerticalAlignBit;

  cell.write<TableCellBlock::Flags>(flags);
  writer_.append(block.data(), block.size());

  convertMarginsAndBoxes();
  convertFloat();
}

}  // namespace cssfilter
