// The walk from the export-form header to the first style record.
#include "format/style_table.h"

#include "format/filter_failure.h"
#include "format/layout.h"

namespace cssfilter {
namespace {

using layout::ExportHeader;
using layout::FixedEntry;
using layout::NamedSection;
using layout::RecordHeader;
using layout::StyleTable;

// The value read, or bad input when the read left the block.
template <typename T>
T orBadInput(std::optional<T> value) {
  // The dereference below relies on failWith not returning, since an empty optional has no value
  // to read.
  if (!value) failWith(FILTER_BAD_INPUT);
  return *value;
}

// Moves `position` forward by `length` bytes; the result must still lie inside the block
// (it may be its very end). Positions never exceed the block size, so the sum cannot wrap.
std::size_t advance(ByteView document, std::size_t position, std::uint64_t length) {
  // The first test keeps the subtraction from wrapping. The length is compared in 64 bits before
  // it is narrowed, so the cast loses nothing.
  if (position > document.size() || length > document.size() - position) failWith(FILTER_BAD_INPUT);
  return position + static_cast<std::size_t>(length);
}

// Each step covers the 36 fixed bytes plus the entry's own variable length: from position 14, a
// variable length of 10 leads to 60. The sum is 64-bit, so a length near the 32-bit limit reaches
// advance unwrapped.
std::size_t skipFixedEntries(ByteView document, std::size_t position, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t variableLength = orBadInput(document.read<FixedEntry::VariableLength>(position));
    position = advance(document, position, FixedEntry::size + std::uint64_t{variableLength});
  }
  return position;
}

std::size_t skipNamedSections(ByteView document, std::size_t position, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t tag = orBadInput(document.read<NamedSection::Tag>(position));
    if ((tag >> 16) != NamedSection::kTagHigh) failWith(FILTER_BAD_INPUT);
    // The stored length leaves out one extra unit: tag 0x00020005 means 6 units, so the data
    // length sits 4 + 12 = 16 bytes after the tag.
    const std::uint64_t nameUnits = (tag & 0xFFFFu) + 1u;
    position = advance(document, position, NamedSection::nameOffset + 2 * nameUnits);
    const std::uint32_t dataLength = orBadInput(document.readAt<std::uint32_t>(position));
    position = advance(document, position, 4 + std::uint64_t{dataLength});
  }
  return position;
}

}  // namespace

std::optional<StyleTableLocation> locateStyleTable(ByteView document) {
  const std::uint16_t entryCount = orBadInput(document.read<ExportHeader::EntryCount>());
  std::size_t table = 0;
  if (entryCount != 0) {
    const std::uint32_t entryOffset = orBadInput(document.read<ExportHeader::EntryOffset>());
    // The start offset goes through advance as well, so the walk begins inside the block or at its
    // end.
    table = skipFixedEntries(document, advance(document, 0, entryOffset), entryCount);
  } else {
    const std::uint16_t sectionCount = orBadInput(document.read<ExportHeader::SectionCount>());
    const std::uint32_t sectionOffset = orBadInput(document.read<ExportHeader::SectionOffset>());
    table = skipNamedSections(document, advance(document, 0, sectionOffset), sectionCount);
  }

  // Tested before the fields further in are read, so a short table at the end of the block yields
  // nullopt, not a failure.
  if (orBadInput(document.read<StyleTable::TableLength>(table)) <= StyleTable::kMinTableLength)
    return std::nullopt;
  const std::uint16_t styleCount = orBadInput(document.read<StyleTable::StyleCount>(table));
  if (styleCount == 0) return std::nullopt;

  // Counted from the start of the table: lengths of 34, 4 and 2 put the first record at 8 + 40 =
  // 48.
  const std::uint64_t recordsStart = StyleTable::firstRecordBase +
                                     std::uint64_t{orBadInput(document.read<StyleTable::BaseLength>(table))} +
                                     orBadInput(document.read<StyleTable::ExtraLengthA>(table)) +
                                     orBadInput(document.read<StyleTable::ExtraLengthB>(table));
  const std::size_t first = advance(document, table, recordsStart);
  // advance accepts the very end of the block, hence this separate check. Only the first record is
  // checked here; styleCount is passed on as stored.
  if (!document.contains(first, RecordHeader::size)) failWith(FILTER_BAD_INPUT);
  return StyleTableLocation{first, styleCount};
}

std::optional<ByteView> recordAt(ByteView document, std::size_t offset) {
  if (!document.contains(offset, RecordHeader::size)) return std::nullopt;
  const std::uint32_t recordSize = *document.read<RecordHeader::RecordSize>(offset);
  // A walk that steps by the size of the returned view therefore moves at least 274 bytes each
  // time.
  if (recordSize < RecordHeader::size) return std::nullopt;
  return document.slice(offset, recordSize);
}

}  // namespace cssfilter
