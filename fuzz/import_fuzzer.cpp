// Fuzz target for the import: arbitrary bytes through QZ_Import as 8-bit text, the same
// bytes behind a UTF-16 byte-order mark of each byte order, and the sheet the CSS grammar
// of generators.h makes of them. A returned document must hold together: its header and
// record sizes account for every byte, each record's name fits its record and ends in a
// zero unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "export_text.h"
#include "format/byte_view.h"
#include "format/layout.h"
#include "generators.h"

namespace {

using cssfilter::ByteView;
namespace layout = cssfilter::layout;

using cssfilter::fuzz::check;

void checkDocument(HGLOBAL block) {
  check(block != nullptr);
  const std::size_t blockBytes = GlobalSize(block);
  const void* data = GlobalLock(block);
  check(data != nullptr);
  const ByteView doc(data, blockBytes);
  const auto blockSize = doc.read<layout::ImportHeader::BlockSize>();
  const auto count = doc.read<layout::ImportHeader::RecordCount>();
  check(blockSize && count && *blockSize <= blockBytes && *blockSize >= layout::ImportHeader::size);
  check(doc.read<layout::ImportHeader::FirstRecordOffset>() == layout::kFirstRecordOffset);
  check(doc.read<layout::ImportHeader::DocumentConstant>() == layout::kDocumentConstant);

  std::size_t offset = layout::kFirstRecordOffset;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto recordSize = doc.read<layout::RecordHeader::RecordSize>(offset);
    const auto nameLength = doc.read<layout::RecordHeader::NameLength>(offset);
    check(recordSize && nameLength);
    check(*nameLength >= 2 && *nameLength % 2 == 0);
    check(*recordSize >= layout::RecordHeader::size + *nameLength);
    check(offset + *recordSize <= *blockSize);
    check(doc.readAt<std::uint16_t>(offset + layout::RecordHeader::nameOffset + *nameLength - 2) == 0);
    offset += *recordSize;
  }
  check(offset == *blockSize);
  GlobalUnlock(block);
  GlobalFree(block);
}

void importText(const std::vector<std::uint8_t>& text) {
  HGLOBAL document = nullptr;
  const FilterError result = QZ_Import(nullptr, nullptr, text.data(), &document, nullptr, nullptr);
  if (result == FILTER_OK) {
    checkDocument(document);
  } else {
    check(document == nullptr);  // nothing is handed out on failure
    check(result == FILTER_BAD_INPUT || result == FILTER_GENERAL_FAILURE);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // 8-bit text: the bytes and a terminator. Two more zero bytes keep a text that happens
  // to start with a byte-order mark terminated as 16-bit text too.
  std::vector<std::uint8_t> text(data, data + size);
  text.insert(text.end(), {0, 0, 0});
  importText(text);

  // 16-bit text in either byte order: the mark, the bytes as units, a zero unit.
  for (const std::uint8_t mark : {std::uint8_t{0xFF}, std::uint8_t{0xFE}}) {
    std::vector<std::uint8_t> wide = {mark, static_cast<std::uint8_t>(mark ^ 0x01)};
    wide.insert(wide.end(), data, data + size);
    if (wide.size() % 2 != 0) wide.push_back(0);
    wide.insert(wide.end(), {0, 0});
    importText(wide);
  }

  // The bytes as the grammar's decisions: a sheet of the constructs the reader knows,
  // which loose bytes seldom spell out.
  cssfilter::fuzz::Choices choices({data, size});
  const std::string sheet = cssfilter::fuzz::generatedCss(choices);
  std::vector<std::uint8_t> generated(sheet.begin(), sheet.end());
  generated.insert(generated.end(), {0, 0, 0, 0});
  importText(generated);
  return 0;
}
