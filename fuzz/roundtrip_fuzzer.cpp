// Fuzz target for the round trip a host makes: CSS text through QZ_Import, the records
// placed in an export-form document, QZ_Export to text, and that text imported and
// exported again until the text settles.
//
// One round is not a fixed point for every text, because the two directions read some
// things differently on purpose, for example:
//   - a character style's rule carries no display value, so its text comes back as a
//     paragraph style, which the export writes with alignment, margins and the rest;
//   - border widths the header holds are written with a border style keyword, which makes
//     the next import treat the style as a table cell and keep its borders out of the header;
//   - the page-break bit the import sets from page-break-before is written as
//     page-break-after, which the next import keeps only as an entry;
//   - widow and orphan control that the text switched off is not written, and the next
//     import, seeing no widows or orphans, gives the default of two lines;
//   - a length that overflows its 16-bit field is written negative (margin-left: 2000pt
//     comes out as -1276.8pt), and a negative margin is not read back;
//   - a record without a list has listType 0, which the export writes as a disc list, and
//     a list placed inside takes the indent away; so list-style-type: none (listType 1 with
//     the list's indent) goes round three times: a margin and no list, then the margin with
//     a disc list inside, then the disc list without the margin.
// Each round only takes away what the text of the last export cannot say again, so the trip
// settles. The target checks, with E1 the first export and E(n+1) the export of the
// import of En:
//   1. every export text is a sequence of rules in the writer's exact layout;
//   2. no rule is lost: every rule of E1 comes back as a record of each later import, under
//      its name and in its place, and each later export writes a rule for it again;
//   3. the round trip settles by the fourth export: E(n+1) equals En byte for byte for some
//      n of 3 or less (the longest chain above needs n = 3).
// The records go into the document after a first style named "[NORMAL]", as a host's
// document starts, so that the export's skipping of the first style of that name never
// takes an imported one (the reader makes selectors of texts like [normal]). An E1 that
// starts with a byte-order mark (a first style name beginning with the bytes FF FE or
// FE FF) is read back as UTF-16 by design and ends the trip.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "export_text.h"
#include "format/byte_view.h"
#include "format/layout.h"
#include "platform/codepage.h"
#include "support/host_document.h"

namespace {

using cssfilter::ByteView;
using cssfilter::fuzz::check;
using cssfilter::fuzz::ruleNames;
using cssfilter::testing::Bytes;
using cssfilter::testing::GlobalBlock;
using cssfilter::testing::HostDocumentBuilder;
using cssfilter::testing::StyleRecord;
namespace layout = cssfilter::layout;
using RecordHeader = layout::RecordHeader;

// The records of an import-form document, with their names in ANSI text.
struct Imported {
  Bytes records;
  std::uint32_t count = 0;
  std::vector<std::string> names;
};

std::string ansiName(ByteView doc, std::size_t record, std::uint16_t nameLength) {
  std::u16string wide;
  for (std::size_t i = 0; i + 2 < nameLength; i += 2)
    wide.push_back(static_cast<char16_t>(*doc.readAt<std::uint16_t>(record + RecordHeader::nameOffset + i)));
  if (wide.empty()) return {};
  std::string ansi(wide.size() * 2 + 1, '\0');
  const int bytes = cssfilter::platform::wideToAnsi(wide.data(), static_cast<int>(wide.size()), ansi.data(),
                                                    static_cast<int>(ansi.size()));
  check(bytes > 0);
  ansi.resize(static_cast<std::size_t>(bytes));
  return ansi;
}

// QZ_Import of a text; nothing when the import refuses it.
// The text is zero-terminated as 8-bit and as 16-bit text.
std::optional<Imported> importText(std::string text) {
  text.append(2, '\0');
  HGLOBAL block = nullptr;
  const FilterError result = QZ_Import(nullptr, nullptr, text.c_str(), &block, nullptr, nullptr);
  if (result != FILTER_OK) {
    check(block == nullptr);
    check(result == FILTER_BAD_INPUT || result == FILTER_GENERAL_FAILURE);
    return std::nullopt;
  }
  const void* data = GlobalLock(block);
  check(data != nullptr);
  const ByteView doc(data, GlobalSize(block));
  const auto blockSize = doc.read<layout::ImportHeader::BlockSize>();
  const auto count = doc.read<layout::ImportHeader::RecordCount>();
  check(blockSize && count && *blockSize <= doc.size() && *blockSize >= layout::ImportHeader::size);
  Imported imported;
  imported.count = *count;
  std::size_t offset = layout::kFirstRecordOffset;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto recordSize = doc.read<RecordHeader::RecordSize>(offset);
    const auto nameLength = doc.read<RecordHeader::NameLength>(offset);
    check(recordSize && nameLength && *recordSize >= RecordHeader::size + *nameLength &&
          offset + *recordSize <= *blockSize);
    imported.names.push_back(ansiName(doc, offset, *nameLength));
    offset += *recordSize;
  }
  check(offset == *blockSize);
  const auto* bytes = static_cast<const unsigned char*>(data);
  imported.records.assign(bytes + layout::kFirstRecordOffset, bytes + *blockSize);
  GlobalUnlock(block);
  GlobalFree(block);
  return imported;
}

struct Exported {
  FilterError result = FILTER_OK;
  std::string text;
};

// QZ_Export, memory output, of the records behind a leading "[NORMAL]" style.
Exported exportRecords(const Imported& imported) {
  const Bytes document = HostDocumentBuilder()
                             .record(StyleRecord::paragraph(u"[NORMAL]"))
                             .rawRecords(imported.records, static_cast<std::uint16_t>(imported.count))
                             .build()
                             .bytes;
  const GlobalBlock block(document);
  HGLOBAL text = nullptr;
  std::uint32_t byteCount = 0;
  Exported exported;
  exported.result = QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, &byteCount);
  if (exported.result != FILTER_OK) {
    check(text == nullptr);
    return exported;
  }
  const auto* chars = static_cast<const char*>(GlobalLock(text));
  check(chars != nullptr && GlobalSize(text) >= std::size_t{byteCount} + 1 && chars[byteCount] == 0);
  exported.text.assign(chars, byteCount);
  GlobalUnlock(text);
  GlobalFree(text);
  return exported;
}

// The export by which the trip must have settled.
constexpr int kMaxExports = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any bytes, as 8-bit text or, behind a byte-order mark, as UTF-16.
  const auto first = importText(std::string(reinterpret_cast<const char*>(data), size));
  if (!first || first->count > 0xFFFE) return 0;  // a style table counts at most 65535 records
  const Exported e1 = exportRecords(*first);
  if (e1.result == FILTER_BAD_STYLE_NAME) return 0;  // a name that is no selector ends the trip
  check(e1.result == FILTER_OK);
  const std::vector<std::string> names = ruleNames(e1.text);
  if (names.empty()) return 0;
  const auto mark = e1.text.substr(0, 2);
  if (mark == "\xFF\xFE" || mark == "\xFE\xFF") return 0;

  std::string previous = e1.text;
  for (int exports = 2; exports <= kMaxExports; ++exports) {
    const auto imported = importText(previous);
    check(imported.has_value());
    check(imported->names == names);  // every rule written comes back as a record, in place
    const Exported next = exportRecords(*imported);
    check(next.result == FILTER_OK);
    check(ruleNames(next.text) == names);  // and is written again
    if (next.text == previous) return 0;   // settled
    previous = next.text;
  }
  check(false);  // still changing after the last export
  return 0;
}
