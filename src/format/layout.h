// The host style document: its two container forms and the style record they share, each
// written once as named little-endian fields at fixed offsets (no padding; several fields
// of the record header start at odd offsets). Read and write them only through ByteView.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/byte_view.h"

namespace cssfilter::layout {

// Import form: the block QZ_Import returns, a 16-byte header and then the records.
struct ImportHeader {
  static constexpr std::size_t size = 16;
  using BlockSize = Field<std::uint32_t, 0>;          // whole block, header included
  using FirstRecordOffset = Field<std::uint32_t, 4>;  // always 16
  using DocumentConstant = Field<std::uint32_t, 8>;   // always 100
  using RecordCount = Field<std::uint32_t, 12>;
};
inline constexpr std::uint32_t kFirstRecordOffset = 16;
inline constexpr std::uint32_t kDocumentConstant = 100;

// Export form: the host document QZ_Export reads; its 14-byte header.
struct ExportHeader {
  static constexpr std::size_t size = 14;
  using Version = Field<std::uint16_t, 0>;        // 900 to 1400
  using SectionCount = Field<std::uint16_t, 2>;   // not 0
  using SectionOffset = Field<std::uint32_t, 4>;  // 14 or more
  using EntryCount = Field<std::uint16_t, 8>;     // fixed-size entries before the style table
  using EntryOffset = Field<std::uint32_t, 10>;   // read only when EntryCount is not 0
};
inline constexpr std::uint16_t kMinVersion = 900;
inline constexpr std::uint16_t kMaxVersion = 1400;

// Named section of the export form: a tag whose high 16 bits are 2 and whose low 16 bits
// are a name length L in UTF-16 units; then L + 1 units of name, a data length D and D
// bytes of data. Nothing but the lengths is interpreted.
struct NamedSection {
  using Tag = Field<std::uint32_t, 0>;
  static constexpr std::size_t nameOffset = 4;
  static constexpr std::uint32_t kTagHigh = 2;
};

// Fixed-size entry of the export form: 36 bytes, then the variable data whose length sits
// at offset 22.
struct FixedEntry {
  static constexpr std::size_t size = 36;
  using VariableLength = Field<std::uint32_t, 22>;
};

// Style table header (export form).
struct StyleTable {
  using TableLength = Field<std::uint32_t, 4>;  // 48 or less: no styles
  using BaseLength = Field<std::uint16_t, 8>;
  using ExtraLengthA = Field<std::uint16_t, 36>;
  using ExtraLengthB = Field<std::uint16_t, 38>;
  using StyleCount = Field<std::uint16_t, 40>;
  static constexpr std::uint32_t kMinTableLength = 48;  // a table must be longer
  static constexpr std::size_t firstRecordBase = 8;     // plus the three lengths
};

// The 274-byte header of a style record (both forms), followed by the UTF-16 style name
// and, in the import form, attribute entries.
struct RecordHeader {
  static constexpr std::size_t size = 274;
  using RecordSize = Field<std::uint32_t, 0>;   // header + name + entries
  using StyleKind = Field<std::uint16_t, 4>;    // 1 paragraph, 2 character, 0 unclassified
  using ParentIndex = Field<std::int16_t, 8>;   // 1-based position of the based-on record
  using FontHeight = Field<std::int16_t, 10>;   // twips, negated
  using FontWeight = Field<std::uint16_t, 18>;  // 400 or 700
  using Italic = Field<std::uint8_t, 20>;
  using Underline = Field<std::uint8_t, 21>;
  using StrikeOut = Field<std::uint8_t, 22>;
  static constexpr std::size_t faceNameOffset = 28;  // 32 bytes of ANSI, zero-padded
  static constexpr std::size_t faceNameBytes = 32;
  static constexpr std::size_t faceNameWideOffset = 76;  // 32 UTF-16 units, zero-padded
  static constexpr std::size_t faceNameWideUnits = 32;
  using TextColour = Field<std::uint32_t, 142>;  // 0x40000000: not set
  using BackColour = Field<std::uint32_t, 146>;  // 0x50000000 or 0x80000000: not set
  using ParagraphFlags = Field<std::uint16_t, 150>;
  using LeftIndent = Field<std::int16_t, 152>;  // twips
  using RightIndent = Field<std::int16_t, 154>;
  using FirstLineIndent = Field<std::int16_t, 156>;
  using SpaceBefore = Field<std::int16_t, 158>;
  using SpaceAfter = Field<std::int16_t, 160>;
  using LineSpacing = Field<std::uint16_t, 162>;  // percent, or twips with bit 15
  using BorderFlags = Field<std::uint16_t, 164>;
  using BorderWidth = Field<std::uint16_t, 166>;     // twips
  using BorderDistance = Field<std::uint16_t, 168>;  // twips
  using ListType = Field<std::uint16_t, 212>;
  using NumberingLevel = Field<std::uint16_t, 214>;
  using ListByte = Field<std::uint8_t, 216>;
  using ListWordA = Field<std::uint16_t, 217>;
  using NumberingStart = Field<std::uint16_t, 219>;
  using ListWordB = Field<std::uint16_t, 221>;
  using ListWordC = Field<std::uint16_t, 223>;
  using BulletChar = Field<std::uint8_t, 225>;
  using BulletWord = Field<std::uint16_t, 226>;
  using NameLength = Field<std::uint16_t, 246>;  // bytes of the name, terminator included
  using AttributeFlags = Field<std::uint32_t, 248>;
  using ParagraphAttributeFlags = Field<std::uint32_t, 252>;
  static constexpr std::size_t nameOffset = 274;
};
static_assert(RecordHeader::ParagraphAttributeFlags::end <= RecordHeader::size);
static_assert(RecordHeader::BulletWord::end == 228);

inline constexpr std::uint16_t kParagraphStyle = 1;
inline constexpr std::uint16_t kCharacterStyle = 2;
inline constexpr std::uint32_t kTextColourNotSet = 0x40000000;
inline constexpr std::uint32_t kBackColourNotSet = 0x50000000;
inline constexpr std::uint32_t kBackColourNotSetAlt = 0x80000000;

// attributeFlags: which character fields a record sets.
namespace attribute {
inline constexpr std::uint32_t kFaceName = 0x01, kFontHeight = 0x02, kFontWeight = 0x04, kItalic = 0x08,
                               kUnderline = 0x10, kStrikeOut = 0x20, kTextColour = 0x80, kBackColour = 0x100;
}

// paragraphAttributeFlags: which paragraph fields a record sets (written by the import).
namespace paragraph_attribute {
inline constexpr std::uint32_t kParagraphFlags = 0x01, kLeftIndent = 0x02, kRightIndent = 0x04,
                               kFirstLineIndent = 0x08, kSpaceBefore = 0x10, kSpaceAfter = 0x20,
                               kLineSpacing = 0x40, kBorderFlags = 0x80, kBorderWidth = 0x100,
                               kListType = 0x800, kNumberingLevel = 0x1000, kListWordC = 0x8000,
                               kBulletChar = 0x10000, kBulletWord = 0x20000, kListByte = 0x40000,
                               kNumberingStart = 0x80000;
}

// paragraphFlags bits.
namespace paragraph_flag {
inline constexpr std::uint16_t kKeepTogether = 0x01, kKeepWithNext = 0x08, kPageBreak = 0x10, kWidows2 = 0x20,
                               kWidows3 = 0x40, kWidows4 = 0x80, kAlignRight = 0x4000, kAlignCentre = 0x8000,
                               kAlignJustify = 0xC000, kAlignMask = 0xC000;
}

// An attribute entry of the import form: a head of five 32-bit fields, for numeric entries
// followed by one signed 32-bit value; a display entry of a table-like style is followed by
// the 32-byte table-cell block instead.
struct AttributeEntry {
  static constexpr std::size_t headSize = 20;
  using Size = Field<std::uint32_t, 0>;  // 20 keyword, 24 numeric, 52 table display
  using Kind = Field<std::uint32_t, 4>;
  using Code = Field<std::uint32_t, 8>;        // keyword code, or the unit of a numeric value
  using ValueType = Field<std::uint32_t, 12>;  // 0 keyword, 3 numeric
  using Reserved = Field<std::uint32_t, 16>;
  static constexpr std::uint32_t kKeywordSize = 20, kNumericSize = 24, kTableDisplaySize = 52;
  static constexpr std::uint32_t kNumericValueType = 3;
  static constexpr std::uint32_t kUnitTwips = 4, kUnitPercent = 5;
};

// Attribute kinds.
namespace entry_kind {
inline constexpr std::uint32_t kDisplay = 1, kRelativeFontSize = 2, kMargin = 3, kMarginLeft = 4,
                               kMarginTop = 5, kMarginRight = 6, kMarginBottom = 7, kWhiteSpace = 8,
                               kWidth = 9, kRelativeFirstLineIndent = 12, kPosition = 13, kTop = 14,
                               kLeft = 15, kRight = 16, kBottom = 17, kHeight = 18, kFloat = 19,
                               kPageBreakAfter = 20, kPageBreakBefore = 21;
}

// Keyword codes: one code space for every keyword entry.
namespace keyword_code {
inline constexpr std::uint32_t kInline = 6, kBlock = 7, kRunIn = 8, kCompact = 9, kMarker = 10, kTable = 11,
                               kInlineTable = 12, kTableRowGroup = 13, kTableHeaderGroup = 14,
                               kTableFooterGroup = 15, kTableRow = 16, kTableColumnGroup = 17,
                               kTableColumn = 18, kTableCell = 19, kTableCaption = 20, kNone = 21,
                               kHidden = 22, kListItem = 23, kNormal = 25, kPre = 26, kNowrap = 27,
                               kStatic = 28, kRelative = 29, kAbsolute = 30, kFixed = 31, kRight = 33,
                               kLeft = 34, kAlways = 35, kAvoid = 36, kAuto = 37;
}

// The 32-byte table-cell block that completes a 52-byte display entry.
struct TableCellBlock {
  static constexpr std::size_t size = 32;
  using BorderLeft = Field<std::uint16_t, 0>;
  using BorderTop = Field<std::uint16_t, 2>;
  using BorderRight = Field<std::uint16_t, 4>;
  using BorderBottom = Field<std::uint16_t, 6>;
  using PaddingLeft = Field<std::uint16_t, 8>;
  using PaddingTop = Field<std::uint16_t, 10>;
  using PaddingRight = Field<std::uint16_t, 12>;
  using PaddingBottom = Field<std::uint16_t, 14>;
  using BackColour = Field<std::uint32_t, 16>;
  using VerticalAlign = Field<std::uint8_t, 20>;  // 1 middle, 2 bottom, 0 otherwise
  using Flags = Field<std::uint32_t, 28>;
};

}  // namespace cssfilter::layout
