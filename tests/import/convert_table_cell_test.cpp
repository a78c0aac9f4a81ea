// Table-cell formatting: the 32-byte block after a table-like style's display entry, and the
// margin and box entries that follow it in table mode.
#include <gtest/gtest.h>

#include "format/layout.h"
#include "support/import_document.h"

namespace cssfilter::testing {
namespace {

using Entry = ImportedEntry;
using Cell = ImportedTableCell;
namespace kind = layout::entry_kind;
constexpr std::uint32_t kTwips = layout::AttributeEntry::kUnitTwips;
constexpr std::uint32_t kPercent = layout::AttributeEntry::kUnitPercent;

const Entry kNoMargin = Entry::numeric(kind::kMargin, kTwips, -1);

// A table cell with this block and no margin declared.
std::function<void(ImportedRecord&)> cell(Cell block) {
  return [block](ImportedRecord& r) { r.entries = {Entry::tableDisplay(19, block), kNoMargin}; };
}

TEST(TableCellFormatting, Block) {
  expectRecords({
      {"p { display: table-cell }", cell({.flags = 0x300})},
      {"p { display: table-cell; padding-left: 6pt }", cell({.paddingLeft = 120, .flags = 0x310})},
      {"p { display: table-cell; padding-top: 1em }", cell({.flags = 0x300})},
      {"p { display: table-cell; padding: 1pt 2pt 3pt 4pt }",
       cell({.paddingLeft = 80, .paddingTop = 20, .paddingRight = 40, .paddingBottom = 60, .flags = 0x3F0})},
      {"p { display: table-cell; padding: 0pt }",  // zero paddings replace the defaults too
       cell({.paddingLeft = 0, .paddingRight = 0, .flags = 0x3F0})},
      // The last declaration of a side wins, even when it does not convert.
      {"p { display: table-cell; padding-left: 6pt; padding-left: 1em }", cell({.flags = 0x300})},
      {"p { vertical-align: middle }", cell({.verticalAlign = 1, .flags = 0x300})},
      {"p { vertical-align: bottom }", cell({.verticalAlign = 2, .flags = 0x300})},
      {"p { vertical-align: top }", cell({.flags = 0x300})},
      {"p { vertical-align: baseline }", cell({.flags = 0x300})},
      {"p { display: table-cell; background-color: #00FF00 }",
       [](ImportedRecord& r) {
         cell({.backColour = 0x0000FF00, .flags = 0x200})(r);
         r.backColour = 0x0000FF00;  // the character conversion sets it in the header too
         r.attributeFlags = 0x100;
       }},
  });
}

TEST(TableCellFormatting, BorderWidthsPerSide) {
  expectRecords({
      {"p { border-left-width: 2pt; border-left-style: solid }", cell({.borderLeft = 40, .flags = 0x301})},
      {"p { border-left-width: 2pt; border-left-style: none }", cell({.flags = 0x300})},
      // The cell's side bits run left, top, right, bottom.
      {"p { border-right-width: 1pt; border-right-style: solid }", cell({.borderRight = 20, .flags = 0x304})},
      {"p { display: table-cell; border-top-width: 2pt }", cell({.borderTop = 40, .flags = 0x302})},
      {"p { border: 1pt solid; border-bottom-width: 3pt }",
       cell({.borderLeft = 20, .borderTop = 20, .borderRight = 20, .borderBottom = 60, .flags = 0x30F})},
      {"p { border-top-width: medium; border-top-style: solid }", cell({.flags = 0x300})},
  });
}

TEST(TableCellFormatting, MarginsBoxesAndWhatTableModeLeavesOut) {
  expectRecords({
      // Equal margins are one entry in table mode, and set the header fields as well.
      {"p { display: table-cell; margin: 6pt }",
       [](ImportedRecord& r) {
         r.leftIndent = r.rightIndent = r.spaceBefore = r.spaceAfter = 120;
         r.paragraphAttributeFlags |= 0x36;
         r.entries = {Entry::tableDisplay(19, {.flags = 0x300}), Entry::numeric(kind::kMargin, kTwips, 120)};
       }},
      {"p { display: table; margin-left: 1in }",
       [](ImportedRecord& r) {
         r.leftIndent = 1440;
         r.paragraphAttributeFlags |= 0x2;
         r.entries = {Entry::tableDisplay(11, {.flags = 0x300}),
                      Entry::numeric(kind::kMarginLeft, kTwips, 1440)};
       }},
      // The cell conversion writes the box entries and the first float; the paragraph
      // conversion adds the second float and white-space, but no indent or header border.
      {"p { display: table-cell; float: right; white-space: nowrap; width: 2in; position: absolute;"
       " left: 1pt; text-indent: 1cm; border-top-width: 1pt }",
       [](ImportedRecord& r) {
         r.entries = {Entry::tableDisplay(19, {.borderTop = 20, .flags = 0x302}),
                      kNoMargin,
                      Entry::numeric(kind::kWidth, kTwips, 2880),
                      Entry::keyword(kind::kPosition, 30),
                      Entry::numeric(kind::kLeft, kTwips, 20),
                      Entry::keyword(kind::kFloat, 33),
                      Entry::keyword(kind::kFloat, 33),
                      Entry::keyword(kind::kWhiteSpace, 27)};
       }},
      {"p { display: table-row; height: 10%; font-size: 50% }",
       [](ImportedRecord& r) {
         r.entries = {Entry::tableDisplay(16, {.flags = 0x300}), kNoMargin,
                      Entry::numeric(kind::kHeight, kPercent, 10),
                      Entry::numeric(kind::kRelativeFontSize, kPercent, 50)};
       }},
  });
}

}  // namespace
}  // namespace cssfilter::testing
