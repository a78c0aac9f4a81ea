// Paragraph formatting: alignment and page flags, widows and orphans, line spacing,
// indents, the border summary, margins, lists, white-space and the box entries; and numbers
// too large for their fields.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "format/layout.h"
#include "support/import_document.h"

namespace cssfilter::testing {
namespace {

using Entry = ImportedEntry;
namespace kind = layout::entry_kind;
constexpr std::uint32_t kTwips = layout::AttributeEntry::kUnitTwips;
constexpr std::uint32_t kPercent = layout::AttributeEntry::kUnitPercent;

const auto nothing = [](ImportedRecord&) {};

std::function<void(ImportedRecord&)> flags(std::uint16_t paragraphFlags) {
  return [paragraphFlags](ImportedRecord& r) { r.paragraphFlags = paragraphFlags; };
}

std::function<void(ImportedRecord&)> entries(std::vector<Entry> expected) {
  return [expected](ImportedRecord& r) { r.entries = expected; };
}

TEST(ParagraphFormatting, AlignmentAndPageFlags) {
  expectRecords({
      {"p { text-align: center }", flags(0x8020)},
      {"p { text-align: left }", flags(0x0020)},
      {"p { text-align: right }", flags(0x4020)},
      {"p { text-align: justify }", flags(0xC020)},
      {"p { text-align: Center }", flags(0x0020)},  // keywords count only in lower case
      {"p { page-break-inside: avoid }", flags(0x0021)},
      {"p { widows: 5 }", flags(0x0080)},
      {"p { widows: 3; orphans: 2 }", flags(0x0040)},
      {"p { orphans: 4 }", flags(0x0080)},
      {"p { widows: 99999999999999999999 }", flags(0x0080)},  // many, not an overflow
      {"p { widows: 1; orphans: 1 }",
       [](ImportedRecord& r) {
         // Nothing left to set: the flags field and its bit stay clear.
         r.paragraphFlags = 0;
         r.paragraphAttributeFlags = 0x1000;
       }},
  });
}

TEST(ParagraphFormatting, LineSpacing) {
  const auto spacing = [](std::uint16_t value) {
    return [value](ImportedRecord& r) {
      r.lineSpacing = value;
      r.paragraphAttributeFlags |= 0x40;
    };
  };
  expectRecords({
      {"p { line-height: normal }", spacing(100)},
      {"p { line-height: NORMAL }", spacing(100)},
      {"p { line-height: 150% }", spacing(150)},
      {"p { line-height: 1.5em }", spacing(100)},  // truncated before it is scaled
      {"p { line-height: 2em }", spacing(200)},
      {"p { line-height: 12pt }", spacing(0x80F0)},
      {"p { line-height: 1.5; text-align: right }", flags(0x4020)},  // 1.5 is dropped by the reader
  });
}

TEST(ParagraphFormatting, TextIndent) {
  const auto firstLine = [](std::int16_t twips) {
    return [twips](ImportedRecord& r) {
      r.firstLineIndent = twips;
      r.paragraphAttributeFlags |= 0x8;
    };
  };
  expectRecords({
      {"p { text-indent: 1cm }", firstLine(566)},
      {"p { text-indent: -0.5in }", firstLine(-720)},
      {"p { text-indent: 10% }", entries({Entry::numeric(kind::kRelativeFirstLineIndent, kPercent, 10)})},
      {"p { text-indent: 0% }", entries({Entry::numeric(kind::kRelativeFirstLineIndent, kPercent, 0)})},
      {"p { text-indent: 1.5em }", entries({Entry::numeric(kind::kRelativeFirstLineIndent, kPercent, 150)})},
  });
}

TEST(ParagraphFormatting, Margins) {
  expectRecords({
      {"p { margin-left: 1in }",
       [](ImportedRecord& r) {
         r.leftIndent = 1440;
         r.paragraphAttributeFlags |= 0x2;
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, 1440)};
       }},
      // Four equal sides: the header fields and no entry outside table mode.
      {"p { margin: 6pt }",
       [](ImportedRecord& r) {
         r.leftIndent = r.rightIndent = r.spaceBefore = r.spaceAfter = 120;
         r.paragraphAttributeFlags |= 0x36;
       }},
      // Equal means the same number in the same unit: 1in and 72pt are not equal.
      {"p { margin: 1in 72pt }",
       [](ImportedRecord& r) {
         r.leftIndent = r.rightIndent = r.spaceBefore = r.spaceAfter = 1440;
         r.paragraphAttributeFlags |= 0x36;
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, 1440),
                      Entry::numeric(kind::kMarginTop, kTwips, 1440),
                      Entry::numeric(kind::kMarginRight, kTwips, 1440),
                      Entry::numeric(kind::kMarginBottom, kTwips, 1440)};
       }},
      // The same number in another unit is not equal either.
      {"p { margin: 6pt 6px }",
       [](ImportedRecord& r) {
         r.spaceBefore = r.spaceAfter = 120;
         r.leftIndent = r.rightIndent = 90;
         r.paragraphAttributeFlags |= 0x36;
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, 90),
                      Entry::numeric(kind::kMarginTop, kTwips, 120),
                      Entry::numeric(kind::kMarginRight, kTwips, 90),
                      Entry::numeric(kind::kMarginBottom, kTwips, 120)};
       }},
      // The declarations in the order written: the later top margin replaces the earlier.
      {"p { margin: 6pt; margin-top: 1em }",
       [](ImportedRecord& r) {
         r.leftIndent = r.rightIndent = r.spaceAfter = 120;
         r.paragraphAttributeFlags |= 0x26;
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, 120),
                      Entry::numeric(kind::kMarginRight, kTwips, 120),
                      Entry::numeric(kind::kMarginBottom, kTwips, 120)};
       }},
      {"p { margin-left: 2em }", nothing},
      {"p { margin-left: -1in }", nothing},  // negative margins are left out
  });
}

TEST(ParagraphFormatting, BorderSummary) {
  // A border style is a keyword cell property, which would make the style a table cell;
  // display: block keeps it a paragraph style whose header carries the summary.
  const auto border = [](std::uint16_t width, std::optional<std::uint16_t> sideFlags) {
    return [=](ImportedRecord& r) {
      r.borderWidth = width;
      r.paragraphAttributeFlags |= 0x100;
      if (sideFlags) {
        r.borderFlags = *sideFlags;
        r.paragraphAttributeFlags |= 0x80;
      }
      if (r.entries.empty()) r.entries = {Entry::keyword(kind::kDisplay, 7)};
    };
  };
  const auto blockOnly = entries({Entry::keyword(kind::kDisplay, 7)});
  expectRecords({
      {"p { display: block; border-top-style: solid; border-top-width: 1pt }", border(20, 0x24)},
      {"p { display: block; border-top-style: solid; border-top-width: 1pt;"
       " border-bottom-style: double; border-bottom-width: 2pt }",
       border(20, 0x2C)},  // mixed lines count as single
      {"p { display: block; border: 1pt double }", border(20, 0x4F)},
      {"p { display: block; border-left: 1pt double; border-top: 1pt solid }", border(20, 0x25)},
      {"p { display: block; border: 3pt solid; border-right-width: 1pt }", border(20, 0x2F)},
      // The left side has no style, so it leaves the running style at 0 and the top side
      // starts the summary again with its own width.
      {"p { display: block; border-left-width: 1pt; border-top-width: 2pt; border-top-style: solid }",
       border(40, 0x25)},
      {"p { display: block; border-top-style: solid }", blockOnly},
      {"p { border-top-width: 1pt }",
       [](ImportedRecord& r) {
         r.borderWidth = 20;
         r.borderFlags = 0x24;
         r.paragraphAttributeFlags |= 0x180;
       }},
      {"p { display: block; border-top-width: 1pt; border-top-style: none }", border(0, std::nullopt)},
      {"p { display: block; border-top-width: medium; border-top-style: solid }", blockOnly},
      // A later width of the same side replaces the earlier one.
      {"p { display: block; border-top-width: 1pt; border-top-style: dotted; border-top-width: 3pt }",
       border(60, 0x24)},
  });
}

TEST(ParagraphFormatting, Lists) {
  const auto bullet = [](std::uint8_t character) {
    return [character](ImportedRecord& r) {
      r.leftIndent = 360;
      r.firstLineIndent = -360;
      r.listType = 2;
      r.bulletChar = character;
      r.bulletWord = 0xFFFF;
      r.listByte = 32;
      r.paragraphAttributeFlags |= 0x2 | 0x8 | 0x800 | 0x8000 | 0x10000 | 0x20000 | 0x40000;
    };
  };
  const auto numbered = [](std::uint16_t listType) {
    return [listType](ImportedRecord& r) {
      r.leftIndent = 360;
      r.firstLineIndent = -360;
      r.listType = listType;
      r.numberingStart = 1;
      r.listWordC = 32;
      r.listByte = 32;
      r.paragraphAttributeFlags |= 0x2 | 0x8 | 0x800 | 0x8000 | 0x40000 | 0x80000;
    };
  };
  expectRecords({
      {"p { list-style-type: disc }", bullet(0xB7)},
      {"p { list-style-type: circle }", bullet(0x6F)},
      {"p { list-style-type: square }", bullet(0x7F)},
      {"p { list-style: disc inside }",
       [&](ImportedRecord& r) {
         bullet(0xB7)(r);
         r.leftIndent = r.firstLineIndent = 0;
       }},
      {"p { list-style-type: upper-roman }", numbered(6)},
      {"p { list-style-type: lower-roman }", numbered(7)},
      {"p { list-style-type: decimal }", numbered(3)},
      {"p { list-style-type: armenian }", numbered(3)},
      {"p { list-style-type: lower-latin }", numbered(4)},
      {"p { list-style-type: upper-alpha }", numbered(5)},
      {"p { list-style-type: none }",
       [](ImportedRecord& r) {
         r.leftIndent = 360;
         r.firstLineIndent = -360;
         r.listType = 1;
         r.paragraphAttributeFlags |= 0x2 | 0x8 | 0x800;
       }},
      // The list's indents replace those of margin-left and text-indent; the margin entry
      // stays.
      {"p { margin-left: 1in; text-indent: 1cm; list-style-type: decimal }",
       [&](ImportedRecord& r) {
         numbered(3)(r);
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, 1440)};
       }},
  });
}

TEST(ParagraphFormatting, WhiteSpaceAndBoxEntries) {
  expectRecords({
      {"p { white-space: pre }", entries({Entry::keyword(kind::kWhiteSpace, 26)})},
      {"p { white-space: nowrap }", entries({Entry::keyword(kind::kWhiteSpace, 27)})},
      {"p { white-space: normal }", entries({Entry::keyword(kind::kWhiteSpace, 25)})},
      {"p { width: 50% }", entries({Entry::numeric(kind::kWidth, kPercent, 50)})},
      {"p { width: 2in }", entries({Entry::numeric(kind::kWidth, kTwips, 2880)})},
      {"p { width: 2em }", entries({Entry::numeric(kind::kWidth, kPercent, 2)})},  // not scaled
      {"p { width: -1in }", nothing},
      {"p { height: auto }", nothing},
      {"p { height: 1in }", entries({Entry::numeric(kind::kHeight, kTwips, 1440)})},
      {"p { height: 50% }", entries({Entry::numeric(kind::kHeight, kPercent, 50)})},
      {"p { height: 2em }", nothing},
      {"p { position: absolute }", entries({Entry::keyword(kind::kPosition, 30)})},
      {"p { position: static }", entries({Entry::keyword(kind::kPosition, 28)})},
      {"p { position: fixed }", entries({Entry::keyword(kind::kPosition, 31)})},
      {"p { top: 1cm }", entries({Entry::numeric(kind::kTop, kTwips, 566)})},
      {"p { left: -1cm }", nothing},
      {"p { top: auto }", nothing},
      {"p { left: 1em; bottom: 5%; right: 1pt; top: 2pt }",
       entries({Entry::numeric(kind::kTop, kTwips, 40), Entry::numeric(kind::kRight, kTwips, 20),
                Entry::numeric(kind::kBottom, kPercent, 5), Entry::numeric(kind::kLeft, kPercent, 1)})},
      {"p { float: left }", entries({Entry::keyword(kind::kFloat, 34)})},
      {"p { float: right }", entries({Entry::keyword(kind::kFloat, 33)})},
      {"p { float: none }", nothing},
  });
}

TEST(ParagraphFormatting, NumbersTooLargeForTheirFields) {
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  const std::string huge = "1" + std::string(30, '0');  // 1e30
  expectRecords({
      // Twips beyond 16 bits keep their low 16 bits in the header; the entry holds all 32.
      {"p { margin-left: 40000pt }",  // 800000 twips = 0xC3500
       [](ImportedRecord& r) {
         r.leftIndent = 0x3500;
         r.paragraphAttributeFlags |= 0x2;
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, 800000)};
       }},
      // Beyond 32 bits the twips saturate: the entry holds the largest int32, the header its
      // low 16 bits (all ones).
      {"p { margin-left: " + huge + "pt }",
       [](ImportedRecord& r) {
         r.leftIndent = -1;
         r.paragraphAttributeFlags |= 0x2;
         r.entries = {Entry::numeric(kind::kMarginLeft, kTwips, max)};
       }},
      {"p { width: " + huge + "in; top: " + huge + "% }",
       entries({Entry::numeric(kind::kWidth, kTwips, max), Entry::numeric(kind::kTop, kPercent, max)})},
      {"p { text-indent: -" + huge + "in }",
       [](ImportedRecord& r) {
         r.firstLineIndent = 0;  // the low 16 bits of -2^31
         r.paragraphAttributeFlags |= 0x8;
       }},
      {"p { text-indent: " + huge + "% }",
       entries({Entry::numeric(kind::kRelativeFirstLineIndent, kPercent, max)})},
      {"p { line-height: 4000pt }",  // 80000 twips = 0x13880: 0x3880 kept under the twips bit
       [](ImportedRecord& r) {
         r.lineSpacing = 0xB880;
         r.paragraphAttributeFlags |= 0x40;
       }},
      {"p { line-height: " + huge + "em }",
       [](ImportedRecord& r) {
         r.lineSpacing = 0xFFFF;
         r.paragraphAttributeFlags |= 0x40;
       }},
      // -(2000pt) = -40000 twips, whose low 16 bits (0x63C0) read as a positive height.
      {"p { font-size: 2000pt }",
       [](ImportedRecord& r) {
         r.fontHeight = 25536;
         r.attributeFlags |= 0x2;
       }},
      {"p { font-size: " + huge + "em }", entries({Entry::numeric(kind::kRelativeFontSize, kPercent, max)})},
      {"p { display: table-cell; padding-left: 40000pt }",
       [](ImportedRecord& r) {
         r.entries = {Entry::tableDisplay(19, {.paddingLeft = 0x3500, .flags = 0x310}),
                      Entry::numeric(kind::kMargin, kTwips, -1)};
       }},
  });
}

}  // namespace
}  // namespace cssfilter::testing
