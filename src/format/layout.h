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

// Export form: the host document QZ_Export reads; its 14-byte header.
struct ExportHeader {
  static constexpr std::size_t size = 14;
  using Version = Field<std::uint16_t, 0>;        // 900 to 1400
  using SectionCount = Field<std::uint16_t, 2>;   // not 0
  using SectionOffset = Field<std::uint32_t, 4>;  // 14 or more
  using EntryCount = Field<std::uint16_t, 8>;     // fixed-size entries before the style table
  using EntryOffset = Field<std::uint32_t, 10>;   // read only when EntryCount is not 0
};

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

// A byte array inside a layout.
template <std::size_t Offset, std::size_t Length>
struct ByteRange {
  static constexpr std::size_t offset = Offset, length = Length, end = Offset + Length;
};

// The 274-byte header of a style record (both forms), followed by the UTF-16 style name
// and, in the import form, attribute entries.
struct RecordHeader {
  static constexpr std::size_t size = 274;
#define HOST_RECORD_FIELD(Name, name, type, offset) using Name = Field<type, offset>;
#define HOST_RECORD_BYTES(Name, name, offset, length) using Name = ByteRange<offset, length>;
#include "format/host_format.def"
  static constexpr std::size_t faceNameOffset = FaceName::offset;  // 32 bytes of ANSI, zero-padded
  static constexpr std::size_t faceNameBytes = FaceName::length;
  static constexpr std::size_t faceNameWideOffset = FaceNameWide::offset;  // 32 UTF-16 units
  static constexpr std::size_t faceNameWideUnits = FaceNameWide::length / 2;
  static constexpr std::size_t nameOffset = size;
};

// A field or a gap of a layout, for checking that a layout's rows tile it.
struct Span {
  std::size_t offset, length;
};

// The bytes of a record header that neither side uses; the import leaves them zero.
inline constexpr Span kRecordHeaderGaps[] = {
#define HOST_RECORD_GAP(offset, length) {offset, length},
#include "format/host_format.def"
};

// True when `spans`, in order, cover 0 to `size` without a hole or an overlap.
template <std::size_t N>
constexpr bool tiles(const Span (&spans)[N], std::size_t size) {
  std::size_t at = 0;
  for (const Span& span : spans) {
    if (span.offset != at) return false;
    at += span.length;
  }
  return at == size;
}

inline constexpr Span kRecordHeaderSpans[] = {
#define HOST_RECORD_FIELD(Name, name, type, offset) {offset, sizeof(type)},
#define HOST_RECORD_BYTES(Name, name, offset, length) {offset, length},
#define HOST_RECORD_GAP(offset, length) {offset, length},
#include "format/host_format.def"
};
static_assert(tiles(kRecordHeaderSpans, RecordHeader::size), "record header rows must tile its 274 bytes");

#define HOST_CONSTANT(type, Name, value) inline constexpr type k##Name = value;
#include "format/host_format.def"

namespace style_kind {
#define HOST_STYLE_KIND(value, Name, text) inline constexpr std::uint16_t k##Name = value;
#include "format/host_format.def"
}  // namespace style_kind
inline constexpr std::uint16_t kParagraphStyle = style_kind::kParagraph;
inline constexpr std::uint16_t kCharacterStyle = style_kind::kCharacter;

// attributeFlags: which character fields a record sets.
namespace attribute {
#define HOST_ATTRIBUTE_FLAG(value, Name, text) inline constexpr std::uint32_t k##Name = value;
#include "format/host_format.def"
}  // namespace attribute

// paragraphAttributeFlags: which paragraph fields a record sets (written by the import).
namespace paragraph_attribute {
#define HOST_PARAGRAPH_ATTRIBUTE_FLAG(value, Name, text) inline constexpr std::uint32_t k##Name = value;
#include "format/host_format.def"
}  // namespace paragraph_attribute

// paragraphFlags: keep and break bits, and the alignment in bits 14 and 15.
namespace paragraph_flag {
#define HOST_PARAGRAPH_FLAG(value, Name, text) inline constexpr std::uint16_t k##Name = value;
#define HOST_ALIGNMENT(value, Name, text) inline constexpr std::uint16_t k##Name = value;
#include "format/host_format.def"
inline constexpr std::uint16_t kAlignMask = 0xC000;
}  // namespace paragraph_flag

namespace border_flag {
#define HOST_BORDER_FLAG(value, Name, text) inline constexpr std::uint16_t k##Name = value;
#include "format/host_format.def"
inline constexpr std::uint16_t kSides = kLeft | kRight | kTop | kBottom;
}  // namespace border_flag

namespace list_type {
#define HOST_LIST_TYPE(value, Name, text) inline constexpr std::uint16_t k##Name = value;
#include "format/host_format.def"
}  // namespace list_type

namespace bullet_char {
#define HOST_BULLET_CHAR(value, Name, text) inline constexpr std::uint8_t k##Name = value;
#include "format/host_format.def"
}  // namespace bullet_char

// Attribute kinds.
namespace entry_kind {
#define HOST_ENTRY_KIND(value, Name, text) inline constexpr std::uint32_t k##Name = value;
#include "format/host_format.def"
}  // namespace entry_kind

// The unit of a numeric entry, in its code field.
namespace entry_unit {
#define HOST_ENTRY_UNIT(value, Name, text) inline constexpr std::uint32_t k##Name = value;
#include "format/host_format.def"
}  // namespace entry_unit

// Keyword codes: one code space for every keyword entry.
namespace keyword_code {
#define HOST_KEYWORD_CODE(value, Name, text) inline constexpr std::uint32_t k##Name = value;
#include "format/host_format.def"
}  // namespace keyword_code

// A record header field that a flag bit says is set, and what it holds while the bit is
// clear. A byte range (the face names) then holds zero bytes.
struct FlaggedField {
  std::size_t flagWordOffset;  // of attributeFlags or paragraphAttributeFlags
  std::uint32_t bit;
  std::size_t offset, length;  // of the field in the record header
  std::uint32_t notSet;        // what a host holds in it while the bit is clear
  std::uint32_t importLeaves;  // what the import writes in it when it leaves the bit clear
};
namespace AttributeFlags_bit = attribute;
namespace ParagraphAttributeFlags_bit = paragraph_attribute;
inline constexpr FlaggedField kFlaggedFields[] = {
#define HOST_FLAGGED_UNREDUCED(Field, FlagWord, Bit, notSet, importLeaves) \
  {RecordHeader::FlagWord::offset,                                         \
   FlagWord##_bit::k##Bit,                                                 \
   RecordHeader::Field::offset,                                            \
   RecordHeader::Field::end - RecordHeader::Field::offset,                 \
   notSet,                                                                 \
   importLeaves},
#define HOST_FLAGGED_FIELD(Field, FlagWord, Bit, notSet, importLeaves, reducedTo) \
  HOST_FLAGGED_UNREDUCED(Field, FlagWord, Bit, notSet, importLeaves)
#include "format/host_format.def"
};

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
  using Value = Field<std::int32_t, 20>;  // numeric entries only
  static constexpr std::uint32_t kKeywordSize = 20, kNumericSize = 24, kTableDisplaySize = 52;
  static constexpr std::uint32_t kNumericValueType = 3;
  static constexpr std::uint32_t kUnitTwips = entry_unit::kTwips, kUnitPercent = entry_unit::kPercent;
};

// The 32-byte table-cell block that completes a 52-byte display entry.
struct TableCellBlock {
  static constexpr std::size_t size = 32;
#define HOST_CELL_FIELD(Name, name, type, offset) using Name = Field<type, offset>;
#include "format/host_format.def"
};
inline constexpr Span kTableCellSpans[] = {
#define HOST_CELL_FIELD(Name, name, type, offset) {offset, sizeof(type)},
#define HOST_CELL_GAP(offset, length) {offset, length},
#include "format/host_format.def"
};
static_assert(tiles(kTableCellSpans, TableCellBlock::size), "table-cell rows must tile its 32 bytes");
static_assert(AttributeEntry::headSize + TableCellBlock::size == AttributeEntry::kTableDisplaySize);

// Bits of the table-cell block's flags.
namespace table_cell_flag {
#define HOST_CELL_FLAG(value, Name, text) inline constexpr std::uint32_t k##Name = value;
#include "format/host_format.def"
}  // namespace table_cell_flag

namespace vertical_align {
#define HOST_VERTICAL_ALIGN(value, Name, text) inline constexpr std::uint8_t k##Name = value;
#include "format/host_format.def"
}  // namespace vertical_align

// The information record GetFilterInfo fills: 56 bytes, of which the caller's size field
// says how many it may write.
struct FilterInfo {
  static constexpr std::size_t size = 56;
#define HOST_INFO_FIELD(Name, name, type, offset) using Name = Field<type, offset>;
#include "format/host_format.def"
};
inline constexpr Span kFilterInfoSpans[] = {
#define HOST_INFO_FIELD(Name, name, type, offset) {offset, sizeof(type)},
#define HOST_INFO_GAP(offset, length) {offset, length},
#include "format/host_format.def"
};
static_assert(tiles(kFilterInfoSpans, FilterInfo::size), "FilterInfo rows must tile its 56 bytes");

}  // namespace cssfilter::layout
