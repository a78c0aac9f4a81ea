// The command-line tool's view of host style documents: which form a file holds, a
// readable listing of either form, the wrapping of import-form records into an export-form
// document as a host would make it, and the style names the export would refuse. Every
// function reads untrusted bytes through ByteView and never leaves the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "format/export_form.h"

namespace cssfilter::tool {

using Bytes = std::vector<unsigned char>;

// Where a record of either form lies in its document.
using RecordSpan = export_form::RecordSpan;

// The import form as far as it holds together: its header, then each record that fits.
struct ImportWalk {
  std::uint32_t blockSize = 0, firstRecordOffset = 0, documentConstant = 0, recordCount = 0;
  std::vector<RecordSpan> records;
  std::string error;  // empty when the records tile the block exactly
};
ImportWalk walkImportDocument(ByteView document);

// The export form as far as it holds together, as the export walks it (format/export_form.h):
// header, named sections or fixed-size entries, the style table header and the records it
// counts.
using SectionSpan = export_form::SectionSpan;
using FixedEntrySpan = export_form::FixedEntrySpan;
struct ExportWalk {
  std::uint16_t version = 0, sectionCount = 0, entryCount = 0;
  std::uint32_t sectionOffset = 0, entryOffset = 0;
  std::vector<SectionSpan> sections;
  std::vector<FixedEntrySpan> entries;
  bool hasTable = false;
  std::size_t tableOffset = 0;
  std::uint32_t tableLength = 0;
  std::uint16_t baseLength = 0, extraLengthA = 0, extraLengthB = 0, styleCount = 0;
  std::size_t firstRecordOffset = 0;
  bool noStyles = false;  // tableLength 48 or less, or styleCount 0: the export writes nothing
  std::vector<RecordSpan> records;
  std::string error;  // empty when every offset and length stays inside the block
};
ExportWalk walkExportDocument(ByteView document);

enum class Form { Import, Export, Neither };
// Import form: blockSize equal to the file's size and the first record at 16. Export form:
// more than 14 bytes, a section count and a section offset that lie inside the file.
Form recogniseForm(ByteView document);
// For a file of neither form: what it holds instead, for "not a style document: ...".
std::string describeOtherContent(ByteView document);

// The listing of either form: header, (sections, entries, style table,) then per record its
// name, kind, every non-zero header field by name (lengths in twips and points, colours as
// #RRGGBB, flags by name) and its attribute entries. A document that breaks its own layout
// is listed as far as it holds together, and `error` says where it broke.
struct Listing {
  std::string text;
  std::string error;
};
Listing listDocument(ByteView document, Form form);

// An export-form document holding the records of the import-form `document` as a host
// would hold them: the 14-byte header (version 1000), one named section "styles", the style
// table header with the records at table offset 48, then the records, each with the host's
// "not set" value in every field whose attribute-flag bit the import left clear (the
// flagged fields of format/host_format.def). False, with `error` set, when the import form does
// not hold together or has more records than a style table counts.
bool wrapRecords(ByteView document, Bytes& wrapped, std::string& error);

// A style name the export would refuse (result 11): its 1-based record number in the
// table, its name in UTF-8 and the first refused character.
struct RefusedName {
  std::size_t recordNumber;
  std::string name;
  char refused;
};
// The export's own selection, replayed on an export-form document: which records it would
// turn into rules and which of their names it refuses.
struct ExportPreview {
  std::size_t records = 0;     // the table's records
  std::size_t noName = 0;      // nameLength of 2 or less
  std::size_t otherKind = 0;   // neither paragraph nor character style (unclassified)
  std::size_t normal = 0;      // the first "[NORMAL]", never exported
  std::size_t candidates = 0;  // the rest: each gives a rule unless nothing is left of it
  std::vector<RefusedName> refused;
};
ExportPreview previewExport(ByteView document, const ExportWalk& walk);
// The same document with the refused records marked as unclassified, which the export skips.
Bytes withoutRecords(ByteView document, const ExportWalk& walk, const std::vector<RefusedName>& refused);

// The points of a twips value, exact: "11", "56.65", "-18".
std::string pointsText(std::int64_t twips);

}  // namespace cssfilter::tool
