// Reading an import-form style document back into named fields, so that tests state the
// expected document as a table of fields rather than as bytes:
//
//   ImportResult result = importCss("p { color: red }");
//   ASSERT_EQ(result.code, FILTER_OK);
//   ImportedRecord expected = sized({.styleKind = 1, .textColour = 0x0000FF, ..., .name = u"p"});
//   EXPECT_EQ(differences(expected, result.document->records[0]), "");
//
// The reader also checks what every document must satisfy (records tiling the block, the
// unused header bytes zero, entries filling each record exactly) and lists each violation in
// ImportedDocument::problems.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "format/byte_view.h"

namespace cssfilter::testing {

// The 32-byte block of a table-like style's display entry, defaults as the import starts it.
struct ImportedTableCell {
  std::uint16_t borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
  std::uint16_t paddingLeft = 30, paddingTop = 0, paddingRight = 30, paddingBottom = 0;
  std::uint32_t backColour = 0x50000000;
  std::uint8_t verticalAlign = 0;
  std::uint32_t flags = 0;
  bool operator==(const ImportedTableCell&) const = default;
};

struct ImportedEntry {
  std::uint32_t size = 0, kind = 0, code = 0, valueType = 0, reserved = 0;
  std::optional<std::int32_t> value{};      // numeric entries
  std::optional<ImportedTableCell> cell{};  // 52-byte display entries
  bool operator==(const ImportedEntry&) const = default;

  static ImportedEntry keyword(std::uint32_t kind, std::uint32_t code);
  // unitCode 4 twips, 5 percent.
  static ImportedEntry numeric(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value);
  static ImportedEntry tableDisplay(std::uint32_t code, const ImportedTableCell& cell);
};

// Every field of a record header, defaults as the import starts a record (colours not set,
// everything else zero), then the name and the entries.
struct ImportedRecord {
  std::uint32_t recordSize = 0;
  std::uint16_t styleKind = 0;
  std::int16_t parentIndex = 0;
  std::int16_t fontHeight = 0;
  std::uint16_t fontWeight = 0;
  std::uint8_t italic = 0, underline = 0, strikeOut = 0;
  std::string faceName{};         // up to the first zero byte, at most 32 bytes
  std::u16string faceNameWide{};  // up to the first zero unit, at most 32 units
  std::uint32_t textColour = 0x40000000;
  std::uint32_t backColour = 0x50000000;
  std::uint16_t paragraphFlags = 0;
  std::int16_t leftIndent = 0, rightIndent = 0, firstLineIndent = 0, spaceBefore = 0, spaceAfter = 0;
  std::uint16_t lineSpacing = 0, borderFlags = 0, borderWidth = 0, borderDistance = 0;
  std::uint16_t listType = 0, numberingLevel = 0;
  std::uint8_t listByte = 0;
  std::uint16_t listWordA = 0, numberingStart = 0, listWordB = 0, listWordC = 0;
  std::uint8_t bulletChar = 0;
  std::uint16_t bulletWord = 0;
  std::uint16_t nameLength = 0;
  std::uint32_t attributeFlags = 0;
  std::uint32_t paragraphAttributeFlags = 0;
  std::u16string name{};  // without its terminating zero unit
  std::vector<ImportedEntry> entries{};
  bool operator==(const ImportedRecord&) const = default;
};

// `record` with nameLength and recordSize those of its name and entries.
ImportedRecord sized(ImportedRecord record);
// One line per field that differs ("fontHeight: expected -240, got 0"); empty when equal.
std::string differences(const ImportedRecord& expected, const ImportedRecord& actual);
// The fields that differ from a fresh record, for failure messages.
std::string describe(const ImportedRecord& record);

struct ImportedDocument {
  std::uint32_t blockSize = 0, firstRecordOffset = 0, documentConstant = 0, recordCount = 0;
  std::vector<ImportedRecord> records;
  std::vector<std::string> problems;  // structural faults; empty for a sound document
};

ImportedDocument readImportDocument(ByteView bytes);

// One QZ_Import call. The out-pointer starts as a sentinel; on failure the result says
// whether the call wrote it anyway. The returned block is read, checked against its
// GlobalSize and freed.
struct ImportResult {
  FilterError code = FILTER_OK;
  bool outPointerWritten = false;
  std::vector<unsigned char> bytes;          // the whole block, on success
  std::optional<ImportedDocument> document;  // on success
};
ImportResult importText(const void* cssText);
// The text with a zero byte appended.
ImportResult importCss(std::string_view css);
// The text as UTF-16 with a byte-order mark, little-endian or big-endian.
ImportResult importWideCss(std::u16string_view css, bool bigEndian);

// The record named `name` that importing `css` gives; a failed call, a missing or repeated
// name or a structural problem is reported as a test failure (and an empty record returned).
ImportedRecord importRecord(std::string_view css, std::u16string_view name = u"p");

// A record as the import writes it for a style whose declarations set nothing but that
// reaches the end of the conversion: a paragraph style with the default widow and orphan
// control and numbering level 1.
ImportedRecord paragraphStyle(std::u16string_view name);

// A table row of golden tests: a style sheet with a record named p, and how that record
// differs from paragraphStyle(u"p"). The size fields are filled in by sized().
struct RecordCase {
  std::string_view css;
  std::function<void(ImportedRecord&)> expect;
};
// Imports each case and compares the whole record, field by field, naming the case.
void expectRecords(const std::vector<RecordCase>& cases);

}  // namespace cssfilter::testing
