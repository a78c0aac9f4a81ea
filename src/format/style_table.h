// Finding the style table of an export-form host document and reading its records. The
// document is untrusted: every offset and length in it is checked against the block, and
// one that leads outside it is refused as bad input (code 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/byte_view.h"

namespace cssfilter {

// Where the records of a style table start and how many the table says there are.
struct StyleTableLocation {
  std::size_t firstRecordOffset = 0;  // from the start of the document
  std::uint16_t recordCount = 0;      // at least 1
};

// Locates the style table of `document`, a view of the whole locked block, whose 14-byte
// header has passed the version and section checks. The table follows the fixed-size
// entries when the header counts any, and the named sections otherwise. Returns nullopt
// when the table holds no styles (a table length of 48 or less, or a style count of 0).
// Raises FILTER_BAD_INPUT for a named section whose tag does not carry 2 in its high 16
// bits, and for any section, entry or table-header length that leads outside the block,
// including a first record whose 274-byte header does not fit in it.
std::optional<StyleTableLocation> locateStyleTable(ByteView document);

// The record that starts at `offset`: a view of its `recordSize` bytes. Returns nullopt
// when its header does not fit in `document`, when `recordSize` is smaller than the
// 274-byte header, or when the record would end beyond the block. No conversion uses it
// (the export checks each record as it walks them); tests walk tables with it.
std::optional<ByteView> recordAt(ByteView document, std::size_t offset);

}  // namespace cssfilter
