// Reads import-form documents into named fields and checks their structure.
#include "support/import_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "format/host_format.h"
#include "format/layout.h"
#include "platform/global_memory.h"

namespace cssfilter::testing {
namespace {

using layout::AttributeEntry;
using layout::RecordHeader;
using layout::TableCellBlock;

std::string narrow(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      std::ostringstream escaped;
      escaped << "\\u" << std::hex << static_cast<unsigned>(unit);
      out += escaped.str();
    }
  }
  return out;
}

// Widening to long long first makes a std::uint8_t print as a number, not as a character. Signed
// values stay decimal; unsigned ones above 9 also get hex, so an unset text colour reads
// 1073741824 (0x40000000).
template <typename T>
std::string show(T value) {
  std::ostringstream out;
  if constexpr (std::is_signed_v<T>) {
    out << static_cast<long long>(value);
  } else {
    out << static_cast<unsigned long long>(value);
    if (value > 9) out << " (0x" << std::hex << static_cast<unsigned long long>(value) << ")";
  }
  return out.str();
}

// For strings these overloads are chosen over the template above, whose integer casts would not
// compile for them.
std::string show(const std::string& text) { return "\"" + text + "\""; }
std::string show(const std::u16string& text) { return "u\"" + narrow(text) + "\""; }

// "keepWithNext | pageBreak" for the set bits of a flag field, by the host format's names.
std::string flagNames(std::uint32_t value, host_format::NamedValues bits) {
  // The separator must end in a space: the loop below takes a letter at the start or after a space
  // as the start of a name and lowers only that one.
  std::string text = host_format::bitNames(value, bits, " | ", false);
  // The rows' names are the constants' (KeepWithNext); fields are written in lower camel case.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((i == 0 || text[i - 1] == ' ') && text[i] >= 'A' && text[i] <= 'Z')
      text[i] = static_cast<char>(text[i] + 32);
  return text;
}

// The bits named for the flag fields of a record header; null for other fields.
std::optional<host_format::NamedValues> flagTableOf(std::string_view field) {
  // The keys are the member names of ImportedRecord as the comparison macros stringize them. After
  // a rename that misses this list, the field still prints, but as a plain number.
  if (field == "attributeFlags") return host_format::kAttributeFlags;
  if (field == "paragraphAttributeFlags") return host_format::kParagraphAttributeFlags;
  if (field == "borderFlags") return host_format::kBorderFlags;
  if (field == "paragraphFlags") return host_format::kParagraphFlags;
  return std::nullopt;
}

// A header field's value, with the names of its bits for flag fields: "24 (0x18: keepWithNext
// | pageBreak)", and the alignment of paragraphFlags.
template <typename T>
std::string showField(std::string_view field, const T& value) {
  // The branch is taken at compile time because the face names and the style name also come
  // through here, and the integer casts below would not compile for strings.
  if constexpr (!std::is_integral_v<T>) {
    return show(value);
  } else {
    const auto table = flagTableOf(field);
    // Zero has no bits to name, so it prints plainly and never reaches the alignment lookup.
    if (!table || value == 0) return show(value);
    auto bits = static_cast<std::uint32_t>(value);
    std::string names;
    // The alignment is a small number held under kAlignMask, not a set of independent flags, so it
    // is looked up as a whole value before the remaining bits are named.
    if (field == "paragraphFlags") {
      const auto* alignment =
          host_format::find(host_format::kAlignments, bits & layout::paragraph_flag::kAlignMask);
      names = flagNames(alignment->value, host_format::kAlignments);
      if (names.empty()) names = "alignLeft";
      // The alignment bits are cleared so that the flag table names only what is left; with
      // nothing left, no separator is added.
      bits &= ~std::uint32_t{layout::paragraph_flag::kAlignMask};
      if (bits != 0) names += " | " + flagNames(bits, *table);
    } else {
      names = flagNames(bits, *table);
    }
    std::ostringstream out;
    out << static_cast<unsigned long long>(value) << " (0x" << std::hex
        << static_cast<unsigned long long>(value) << ": " << names << ")";
    return out.str();
  }
}

// "19 table-cell" for a keyword code or entry kind the host format names.
std::string showNamed(std::uint32_t value, host_format::NamedValues table) {
  // A value without a row still prints as its number, so an unexpected code stays visible in a
  // failure message.
  const host_format::NamedValue* row = host_format::find(table, value);
  return row ? std::to_string(value) + " " + std::string(row->text) : std::to_string(value);
}

std::string show(const ImportedEntry& entry) {
  std::ostringstream out;
  // The entry size decides how code is read: in a numeric entry it is a unit, in the other sizes a
  // keyword code. A table-display entry therefore counts as a keyword here.
  const bool keyword = entry.size != layout::AttributeEntry::kNumericSize;
  out << "{size " << entry.size << ", kind " << showNamed(entry.kind, host_format::kEntryKinds) << ", code "
      << (keyword ? showNamed(entry.code, host_format::kKeywordCodes)
                  : showNamed(entry.code, host_format::kEntryUnits))
      << ", valueType " << entry.valueType << ", reserved " << entry.reserved;
  if (entry.value) out << ", value " << *entry.value;
  if (entry.cell) {
    const ImportedTableCell& c = *entry.cell;
    // std::hex stays in force on a stream, so std::dec follows each hex number. The braces around
    // verticalAlign turn a byte into an unsigned, which would otherwise print as a character.
    out << ", cell {borders " << c.borderLeft << " " << c.borderTop << " " << c.borderRight << " "
        << c.borderBottom << ", paddings " << c.paddingLeft << " " << c.paddingTop << " " << c.paddingRight
        << " " << c.paddingBottom << ", back 0x" << std::hex << c.backColour << std::dec << ", valign "
        << unsigned{c.verticalAlign} << ", flags 0x" << std::hex << c.flags << std::dec << " ("
        << flagNames(c.flags, host_format::kCellFlags) << ")}";
  }
  out << "}";
  return out.str();
}

// Each read is dereferenced unchecked, so the caller must first make sure that the range lies
// inside the view. A length of 0 gives true, which the face name checks rely on when a name fills
// its field.
bool allZero(ByteView view, std::size_t offset, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (*view.readAt<std::uint8_t>(offset + i) != 0) return false;
  return true;
}

// Reads the entries between `offset` and `end`; false (with a problem noted) when they do
// not fill the range exactly.
bool readEntries(ByteView view, std::size_t offset, std::size_t end, ImportedRecord& record,
                 std::vector<std::string>& problems, const std::string& where) {
  // The caller guarantees that `end` is inside the view. A record without entries starts with
  // offset equal to end and succeeds at once.
  while (offset < end) {
    if (end - offset < AttributeEntry::headSize) {
      problems.push_back(where + ": " + std::to_string(end - offset) + " bytes after the last entry");
      return false;
    }
    ImportedEntry entry;
    entry.size = *view.read<AttributeEntry::Size>(offset);
    entry.kind = *view.read<AttributeEntry::Kind>(offset);
    entry.code = *view.read<AttributeEntry::Code>(offset);
    entry.valueType = *view.read<AttributeEntry::ValueType>(offset);
    entry.reserved = *view.read<AttributeEntry::Reserved>(offset);
    // Comparing with the remaining length, rather than adding size to offset, cannot overflow.
    // Passing this test also puts the payload reads below inside the record.
    if (entry.size > end - offset) {
      problems.push_back(where + ": entry of size " + std::to_string(entry.size) + " runs past the record");
      return false;
    }
    const std::size_t payload = offset + AttributeEntry::headSize;
    if (entry.size == AttributeEntry::kNumericSize) {
      entry.value = *view.readAt<std::int32_t>(payload);
    } else if (entry.size == AttributeEntry::kTableDisplaySize) {
      ImportedTableCell cell;
      cell.borderLeft = *view.read<TableCellBlock::BorderLeft>(payload);
      cell.borderTop = *view.read<TableCellBlock::BorderTop>(payload);
      cell.borderRight = *view.read<TableCellBlock::BorderRight>(payload);
      cell.borderBottom = *view.read<TableCellBlock::BorderBottom>(payload);
      cell.paddingLeft = *view.read<TableCellBlock::PaddingLeft>(payload);
      cell.paddingTop = *view.read<TableCellBlock::PaddingTop>(payload);
      cell.paddingRight = *view.read<TableCellBlock::PaddingRight>(payload);
      cell.paddingBottom = *view.read<TableCellBlock::PaddingBottom>(payload);
      cell.backColour = *view.read<TableCellBlock::BackColour>(payload);
      cell.verticalAlign = *view.read<TableCellBlock::VerticalAlign>(payload);
      cell.flags = *view.read<TableCellBlock::Flags>(payload);
      // verticalAlign ends at byte 21 and flags start at 28, which leaves 7 bytes to check. A
      // non-zero one is noted, but the entry is kept and the walk goes on, because its size is
      // still known.
      if (!allZero(view, payload + TableCellBlock::VerticalAlign::end,
                   TableCellBlock::Flags::offset - TableCellBlock::VerticalAlign::end))
        problems.push_back(where + ": non-zero bytes 21 to 27 in a table-cell block");
      entry.cell = cell;
    } else if (entry.size != AttributeEntry::kKeywordSize) {
      // A size of 0 ends up here as well, so the loop moves forward on every pass. Entries read
      // before the bad one stay in the record.
      problems.push_back(where + ": entry of unknown size " + std::to_string(entry.size));
      return false;
    }
    record.entries.push_back(entry);
    offset += entry.size;
  }
  return true;
}

}  // namespace

// The zeros and empty optionals matter: entries are compared member by member, and readEntries
// leaves value and cell empty for this size.
ImportedEntry ImportedEntry::keyword(std::uint32_t kind, std::uint32_t code) {
  return ImportedEntry{AttributeEntry::kKeywordSize, kind, code, 0, 0, std::nullopt, std::nullopt};
}

ImportedEntry ImportedEntry::numeric(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value) {
  return ImportedEntry{AttributeEntry::kNumericSize,
                       kind,
                       unitCode,
                       AttributeEntry::kNumericValueType,
                       0,
                       value,
                       std::nullopt};
}

ImportedEntry ImportedEntry::tableDisplay(std::uint32_t code, const ImportedTableCell& cell) {
  return ImportedEntry{
      AttributeEntry::kTableDisplaySize, layout::entry_kind::kDisplay, code, 0, 0, std::nullopt, cell};
}

// Call this after the name and entries are final, since later changes do not update the sizes. For
// the name "p" nameLength is 2 * 1 + 2 = 4, and recordSize is 274 + 4 = 278; one 52-byte
// table-display entry makes it 330.
ImportedRecord sized(ImportedRecord record) {
  record.nameLength = static_cast<std::uint16_t>(2 * record.name.size() + 2);
  std::uint32_t size = static_cast<std::uint32_t>(RecordHeader::size) + record.nameLength;
  for (const auto& entry : record.entries) size += entry.size;
  record.recordSize = size;
  return record;
}

std::string differences(const ImportedRecord& expected, const ImportedRecord& actual) {
  std::string out;
  const auto note = [&out](const char* field, const std::string& want, const std::string& got) {
    out += std::string(field) + ": expected " + want + ", got " + got + "\n";
  };
// #field supplies both the label in the message and the key for flagTableOf, so a flag field's
// difference lists its bits by name.
#define CSSFILTER_COMPARE(field)      \
  if (expected.field != actual.field) \
    note(#field, showField(#field, expected.field), showField(#field, actual.field));
// The .def file expands to one comparison per header field it lists, so a field added there is
// compared here too and needs an ImportedRecord member of the same name.
#define HOST_RECORD_FIELD(Name, name, type, offset) CSSFILTER_COMPARE(name)
#include "format/host_format.def"
  CSSFILTER_COMPARE(faceName)
  CSSFILTER_COMPARE(faceNameWide)
  CSSFILTER_COMPARE(name)
#undef CSSFILTER_COMPARE
  const std::size_t common = std::min(expected.entries.size(), actual.entries.size());
  // Entries are paired by position. One missing near the front therefore shows up as a difference
  // at each later index whose neighbours differ, and as a surplus at the end.
  for (std::size_t i = 0; i < common; ++i)
    if (expected.entries[i] != actual.entries[i])
      note(("entry " + std::to_string(i)).c_str(), show(expected.entries[i]), show(actual.entries[i]));
  // At most one of these two loops runs, for whichever list is longer.
  for (std::size_t i = common; i < expected.entries.size(); ++i)
    note(("entry " + std::to_string(i)).c_str(), show(expected.entries[i]), "nothing");
  for (std::size_t i = common; i < actual.entries.size(); ++i)
    note(("entry " + std::to_string(i)).c_str(), "nothing", show(actual.entries[i]));
  return out;
}

// Fields equal to a default-constructed record are left out, so an unset colour such as 0x40000000
// does not appear. The name is always shown, and entries follow one to a line.
std::string describe(const ImportedRecord& record) {
  const ImportedRecord fresh;
  std::string out = "record " + show(record.name) + ":";
#define CSSFILTER_DESCRIBE(field) \
  if (record.field != fresh.field) out += " " #field "=" + showField(#field, record.field);
#define HOST_RECORD_FIELD(Name, name, type, offset) CSSFILTER_DESCRIBE(name)
#include "format/host_format.def"
  CSSFILTER_DESCRIBE(faceName)
  CSSFILTER_DESCRIBE(faceNameWide)
#undef CSSFILTER_DESCRIBE
  for (const auto& entry : record.entries) out += "\n  " + show(entry);
  return out;
}

// Faults that leave the next position known are noted and reading continues; those that do not end
// it early, with the records read so far kept. Callers must look at problems, not only at records.
ImportedDocument readImportDocument(ByteView view) {
  ImportedDocument document;
  if (view.size() < layout::ImportHeader::size) {
    document.problems.push_back("block of " + std::to_string(view.size()) + " bytes has no header");
    return document;
  }
  // These four are stored as found. firstRecordOffset is not used to find the first record, so a
  // test that cares about it has to compare it itself.
  document.blockSize = *view.read<layout::ImportHeader::BlockSize>();
  document.firstRecordOffset = *view.read<layout::ImportHeader::FirstRecordOffset>();
  document.documentConstant = *view.read<layout::ImportHeader::DocumentConstant>();
  document.recordCount = *view.read<layout::ImportHeader::RecordCount>();
  // A wrong blockSize is only reported. All bounds below come from view.size(), the real length.
  if (document.blockSize != view.size())
    document.problems.push_back("blockSize " + std::to_string(document.blockSize) + " but the block holds " +
                                std::to_string(view.size()) + " bytes");

  std::size_t offset = layout::ImportHeader::size;
  for (std::uint32_t index = 0; index < document.recordCount; ++index) {
    const std::string where = "record " + std::to_string(index);
    // With the whole header known to be inside the view, the field reads below can be
    // dereferenced. This also stops the loop when recordCount is larger than the block can hold.
    if (!view.contains(offset, RecordHeader::size)) {
      document.problems.push_back(where + " starts at " + std::to_string(offset) + ", past the block");
      return document;
    }
    ImportedRecord record;
// Each line of the .def file becomes one read, among them recordSize and nameLength, which the
// checks further down depend on.
#define HOST_RECORD_FIELD(Name, name, type, at) record.name = *view.read<RecordHeader::Name>(offset);
#include "format/host_format.def"

    for (const layout::Span& gap : layout::kRecordHeaderGaps)
      if (!allZero(view, offset + gap.offset, gap.length))
        document.problems.push_back(where + ": non-zero unused header bytes at " +
                                    std::to_string(gap.offset));

    // Face names: text up to the first zero, zeros after it.
    std::size_t faceEnd = 0;
    // The length test comes first, so a face that fills all 32 bytes without a terminator stops
    // there. "Arial" stops at 5, and the remaining 27 bytes must be zero.
    while (faceEnd < RecordHeader::faceNameBytes &&
           *view.readAt<std::uint8_t>(offset + RecordHeader::faceNameOffset + faceEnd) != 0)
      record.faceName +=
          static_cast<char>(*view.readAt<std::uint8_t>(offset + RecordHeader::faceNameOffset + faceEnd++));
    if (!allZero(view, offset + RecordHeader::faceNameOffset + faceEnd,
                 RecordHeader::faceNameBytes - faceEnd))
      document.problems.push_back(where + ": faceName not zero-padded");
    // wideEnd counts units while offsets are in bytes, hence the factor 2: after "Arial" the check
    // covers 2 * (32 - 5) = 54 bytes.
    std::size_t wideEnd = 0;
    for (; wideEnd < RecordHeader::faceNameWideUnits; ++wideEnd) {
      const auto unit = *view.readAt<std::uint16_t>(offset + RecordHeader::faceNameWideOffset + 2 * wideEnd);
      if (unit == 0) break;
      record.faceNameWide += static_cast<char16_t>(unit);
    }
    if (!allZero(view, offset + RecordHeader::faceNameWideOffset + 2 * wideEnd,
                 2 * (RecordHeader::faceNameWideUnits - wideEnd)))
      document.problems.push_back(where + ": faceNameWide not zero-padded");

    const std::size_t nameStart = offset + RecordHeader::nameOffset;
    // Past this test the entry range cannot start after its end or leave the block. On failure the
    // start of the next record is unknown, so reading stops and this record is not added.
    if (record.recordSize < RecordHeader::size + record.nameLength ||
        !view.contains(offset, record.recordSize)) {
      document.problems.push_back(where + ": recordSize " + std::to_string(record.recordSize) +
                                  " does not hold its header and name inside the block");
      return document;
    }
    // Testing for less than 2 first keeps the terminator's offset from falling before the name. A
    // bad name is left empty, but the entries are still read, as their start depends only on
    // nameLength.
    if (record.nameLength < 2 || record.nameLength % 2 != 0 ||
        *view.readAt<std::uint16_t>(nameStart + record.nameLength - 2) != 0) {
      document.problems.push_back(where + ": name of " + std::to_string(record.nameLength) +
                                  " bytes lacks its terminator");
    } else {
      // The bound leaves out the terminator: nameLength 4 gives one unit. A zero unit inside the
      // name is reported and still kept.
      for (std::size_t i = 0; i + 2 < record.nameLength; i += 2) {
        const auto unit = *view.readAt<std::uint16_t>(nameStart + i);
        if (unit == 0) document.problems.push_back(where + ": zero unit inside the name");
        record.name += static_cast<char16_t>(unit);
      }
    }
    // The result can be ignored: the problem is already listed, and recordSize still locates the
    // next record.
    readEntries(view, nameStart + record.nameLength, offset + record.recordSize, record, document.problems,
                where);
    document.records.push_back(std::move(record));
    // The size is taken from the stored record because `record` has just been moved from.
    offset += document.records.back().recordSize;
  }
  // Only reached when every counted record was walked; it catches bytes left over after the last
  // one.
  if (offset != view.size())
    document.problems.push_back("the records end at " + std::to_string(offset) + ", the block at " +
                                std::to_string(view.size()));
  return document;
}

ImportResult importText(const void* cssText) {
  ImportResult result;
  // A handle value no allocation returns, to see whether a failing call wrote the pointer.
  const auto sentinel = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5E17));
  HGLOBAL out = sentinel;
  result.code = QZ_Import(nullptr, nullptr, cssText, &out, nullptr, nullptr);
  if (result.code != FILTER_OK) {
    result.outPointerWritten = out != sentinel;
    return result;
  }
  // The size comes from the memory block, not from the document, so that readImportDocument can
  // check blockSize against it.
  const std::size_t size = platform::globalSize(out);
  // If the lock fails, bytes stays empty and the reader reports a block of 0 bytes without a
  // header.
  if (void* data = platform::globalLock(out)) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    result.bytes.assign(bytes, bytes + size);
    platform::globalUnlock(out);
  }
  // The bytes were copied and the lock released beforehand, so the block can go before the
  // document is parsed.
  platform::globalFree(out);
  result.document = readImportDocument(ByteView(result.bytes.data(), result.bytes.size()));
  return result;
}

ImportResult importCss(std::string_view css) {
  // A string_view need not end in a zero, and QZ_Import is given no length, so the text is copied
  // to gain a terminator.
  std::string text(css);
  return importText(text.c_str());
}

ImportResult importWideCss(std::u16string_view css, bool bigEndian) {
  std::vector<unsigned char> bytes;
  // Shifting the unit apart makes the output independent of the machine's byte order. The mark
  // 0xFEFF becomes FF FE in little-endian and FE FF in big-endian.
  const auto put = [&](char16_t unit) {
    const auto low = static_cast<unsigned char>(unit & 0xFF), high = static_cast<unsigned char>(unit >> 8);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  };
  put(0xFEFF);
  for (char16_t unit : css) put(unit);
  put(0);
  return importText(bytes.data());
}

ImportedRecord importRecord(std::string_view css, std::u16string_view name) {
  const ImportResult result = importCss(css);
  if (result.code != FILTER_OK) {
    // ADD_FAILURE records the failure without returning, which suits a function that has to return
    // a record. The test then goes on with a default one.
    ADD_FAILURE() << "QZ_Import gave " << result.code << " for: " << css;
    return {};
  }
  const ImportedDocument& document = *result.document;
  for (const auto& problem : document.problems) ADD_FAILURE() << problem << " in the document of: " << css;
  const ImportedRecord* found = nullptr;
  for (const auto& record : document.records) {
    if (record.name != name) continue;
    // Of several records with the name, the last is returned.
    if (found != nullptr) ADD_FAILURE() << "two records of the same name for: " << css;
    found = &record;
  }
  if (found == nullptr) {
    ADD_FAILURE() << "no record of that name among " << document.records.size() << " for: " << css;
    return {};
  }
  // Returned as a copy, since `found` points into the local result.
  return *found;
}

// nameLength and recordSize stay 0 here; pass the finished record through sized() before comparing
// it.
ImportedRecord paragraphStyle(std::u16string_view name) {
  ImportedRecord record;
  record.styleKind = layout::kParagraphStyle;
  record.paragraphFlags = layout::paragraph_flag::kWidows2;
  record.numberingLevel = 1;
  record.paragraphAttributeFlags =
      layout::paragraph_attribute::kParagraphFlags | layout::paragraph_attribute::kNumberingLevel;
  record.name = name;
  return record;
}

void expectRecords(const std::vector<RecordCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.css);
    ImportedRecord expected = paragraphStyle(u"p");
    c.expect(expected);
    // The lookup uses the default name p, so each case's style sheet must produce exactly one
    // record of that name.
    const ImportedRecord actual = importRecord(c.css);
    // sized() runs after c.expect, so entries added by the case count towards recordSize.
    // EXPECT_EQ lets the remaining cases run after a mismatch.
    EXPECT_EQ(differences(sized(expected), actual), "") << describe(actual);
  }
}

}  // namespace cssfilter::testing
