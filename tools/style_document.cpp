// Listing and wrapping of host style documents for the command-line tool.
#include "style_document.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/host_format.h"
#include "format/layout.h"

namespace cssfilter::tool {
namespace {

namespace layout = cssfilter::layout;
using Header = layout::RecordHeader;

template <typename T>
std::string decimal(T value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// Upper-case hexadecimal digits, at least `width` of them.
std::string hexDigits(std::uint64_t value, int width) {
  char digits[17];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  std::string text(digits, end);
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string hex(std::uint64_t value, int width) {
  std::string text = "0x";
  text += hexDigits(value, width);
  return text;
}

// A text for a listing line: printable ASCII as it is, anything else as \xNN or \uNNNN.
std::string escapeByte(unsigned char c) {
  if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') return std::string(1, static_cast<char>(c));
  if (c == '"' || c == '\\') return std::string{'\\', static_cast<char>(c)};
  std::string text = "\\x";
  text += hexDigits(c, 2);
  return text;
}

std::string quotedBytes(ByteView bytes) {
  std::string text = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) text += escapeByte(bytes.data()[i]);
  return text + "\"";
}

// UTF-16 units up to (not including) the first zero unit or `maxUnits`.
std::string quotedUtf16(ByteView bytes, std::size_t maxUnits) {
  std::string text = "\"";
  for (std::size_t i = 0; i < maxUnits; ++i) {
    const auto unit = bytes.readAt<std::uint16_t>(2 * i);
    if (!unit || *unit == 0) break;
    if (*unit < 0x80) {
      text += escapeByte(static_cast<unsigned char>(*unit));
    } else {
      text += "\\u";
      text += hexDigits(*unit, 4);
    }
  }
  return text + "\"";
}

namespace names = cssfilter::host_format;

// Display texts of the set bits of `value`, in table order, then any unnamed bits in hex.
std::string bitNames(std::uint32_t value, names::NamedValues bits) {
  std::uint32_t named = 0;
  for (const names::NamedValue& row : bits) named |= row.value;
  std::string text = names::bitNames(value & named, bits, ", ", true);
  if ((value & ~named) != 0)
    text += (text.empty() ? "" : ", ") + std::string("other ") + hex(value & ~named, 1);
  return text;
}

std::string colour(std::uint32_t value) {
  std::string text = hex(value, 8);
  if (value == layout::kTextColourNotSet || value == layout::kBackColourNotSet ||
      value == layout::kBackColourNotSetAlt)
    return text + " (not set)";
  if (value > 0xFFFFFF) return text;
  const auto part = [&](int shift) { return hexDigits((value >> shift) & 0xFF, 2); };
  return text + " (#" + part(0) + part(8) + part(16) + ")";
}

const char* styleKindName(std::uint16_t kind) {
  const names::NamedValue* row = names::find(names::kStyleKinds, kind);
  return row ? row->text.data() : "unknown kind";
}

std::string listTypeName(std::uint16_t type) {
  const names::NamedValue* row = names::find(names::kListTypes, type);
  return row ? std::string(row->text) : "unknown list type";
}

const names::NamedValue* entryKind(std::uint32_t kind) { return names::find(names::kEntryKinds, kind); }

std::string keywordText(std::uint32_t code) {
  const names::NamedValue* row = names::find(names::kKeywordCodes, code);
  return row ? std::string(row->text) : "keyword " + decimal(code);
}

// The text for a non-zero header field in a listing; empty for a field listed elsewhere.
std::string describeField(std::string_view name, std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  if (name == "styleKind") return "";  // on the record's own line
  if (name == "textColour" || name == "backColour") return colour(bits);
  if (name == "paragraphFlags") {
    const names::NamedValue* alignment =
        names::find(names::kAlignments, bits & layout::paragraph_flag::kAlignMask);
    const std::string others = bitNames(bits & ~layout::paragraph_flag::kAlignMask, names::kParagraphFlags);
    return hex(bits, 4) + " (" + std::string(alignment->text) + (others.empty() ? "" : ", " + others) + ")";
  }
  if (name == "lineSpacing")
    return (bits & layout::kLineSpacingTwips) ? decimal(bits & ~layout::kLineSpacingTwips) + " twips"
                                              : decimal(bits) + " percent";
  if (name == "borderFlags") return hex(bits, 4) + " (" + bitNames(bits, names::kBorderFlags) + ")";
  if (name == "listType") return decimal(bits) + " (" + listTypeName(static_cast<std::uint16_t>(bits)) + ")";
  if (name == "bulletChar") return hex(bits, 2);
  if (name == "bulletWord") return hex(bits, 4);
  if (name == "attributeFlags") return hex(bits, 4) + " (" + bitNames(bits, names::kAttributeFlags) + ")";
  if (name == "paragraphAttributeFlags")
    return hex(bits, 5) + " (" + bitNames(bits, names::kParagraphAttributeFlags) + ")";
  return decimal(value);
}

class Lister {
 public:
  explicit Lister(ByteView record) : record_(record) {}

  const std::string& text() const { return text_; }

  void line(std::string_view item) {
    text_ += "  ";
    text_ += item;
    text_ += '\n';
  }

  // One header field, listed when it is not zero.
  template <typename F>
  void field(std::string_view name) {
    const auto value = record_.read<F>();
    if (!value || *value == 0) return;
    const std::string shown = describeField(name, *value);
    if (!shown.empty()) line(std::string(name) + ": " + shown);
  }

  // A byte range no side uses: listed only when something is written there.
  void unused(std::size_t begin, std::size_t length) {
    const auto bytes = record_.slice(begin, length);
    if (!bytes) return;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      if (bytes->data()[i] == 0) continue;
      std::string hexBytes;
      for (std::size_t j = 0; j < bytes->size(); ++j) {
        if (j != 0) hexBytes += ' ';
        hexBytes += hexDigits(bytes->data()[j], 2);
      }
      line("unused bytes " + decimal(begin) + " to " + decimal(begin + length - 1) + ": " + hexBytes);
      return;
    }
  }

  // faceName (8-bit, up to its first zero byte) and faceNameWide (UTF-16).
  void faceName(std::string_view name, std::size_t offset, std::size_t length) {
    const auto bytes = record_.slice(offset, length);
    if (!bytes) return;
    if (name == "faceNameWide") {
      if (bytes->readAt<std::uint16_t>(0) == 0) return;
      line(std::string(name) + ": " + quotedUtf16(*bytes, length / 2));
      return;
    }
    if (bytes->data()[0] == 0) return;
    std::size_t end = 0;
    while (end < bytes->size() && bytes->data()[end] != 0) ++end;
    line(std::string(name) + ": " + quotedBytes(ByteView(bytes->data(), end)));
  }

 private:
  ByteView record_;
  std::string text_;
};

// Every row of the record header in offset order: fields, face names and unused bytes.
void listHeader(Lister& out) {
#define HOST_RECORD_FIELD(Name, name, type, offset) out.field<Header::Name>(#name);
#define HOST_RECORD_BYTES(Name, name, offset, length) out.faceName(#name, offset, length);
#define HOST_RECORD_GAP(offset, length) out.unused(offset, length);
#include "format/host_format.def"
}

std::string cellBlock(ByteView cell) {
  using Cell = layout::TableCellBlock;
  std::string text;
  const auto add = [&](const std::string& name, const std::string& value) {
    text += (text.empty() ? "" : ", ") + name + " " + value;
  };
  const auto u16 = [&](const char* name, std::optional<std::uint16_t> v) {
    if (v && *v != 0) add(name, decimal(*v));
  };
  u16("borderLeft", cell.read<Cell::BorderLeft>());
  u16("borderTop", cell.read<Cell::BorderTop>());
  u16("borderRight", cell.read<Cell::BorderRight>());
  u16("borderBottom", cell.read<Cell::BorderBottom>());
  u16("paddingLeft", cell.read<Cell::PaddingLeft>());
  u16("paddingTop", cell.read<Cell::PaddingTop>());
  u16("paddingRight", cell.read<Cell::PaddingRight>());
  u16("paddingBottom", cell.read<Cell::PaddingBottom>());
  if (const auto v = cell.read<Cell::BackColour>(); v && *v != 0) add("backColour", colour(*v));
  if (const auto v = cell.read<Cell::VerticalAlign>(); v && *v != 0) add("verticalAlign", decimal(*v));
  for (std::size_t i = Cell::VerticalAlign::end; i < Cell::Flags::offset; ++i)
    if (cell.data()[i] != 0) add("unused byte " + decimal(i), decimal(cell.data()[i]));
  if (const auto v = cell.read<Cell::Flags>(); v && *v != 0)
    add("flags", hex(*v, 4) + " (" + bitNames(*v, names::kCellFlags) + ")");
  return text;
}

// Lists the attribute entries between the name and the record's end. False when an entry
// does not fit in the record.
bool listEntries(Lister& out, ByteView record, std::size_t offset, std::string& error) {
  using Entry = layout::AttributeEntry;
  while (offset < record.size()) {
    const auto size = record.read<Entry::Size>(offset);
    if (!size || *size < Entry::headSize || !record.contains(offset, *size)) {
      error = "attribute entry at record offset " + decimal(offset) + " does not fit in its record";
      return false;
    }
    const auto kind = *record.read<Entry::Kind>(offset);
    const auto code = *record.read<Entry::Code>(offset);
    const auto valueType = *record.read<Entry::ValueType>(offset);
    const auto reserved = *record.read<Entry::Reserved>(offset);
    const names::NamedValue* kindRow = entryKind(kind);
    const std::string kindName = kindRow ? std::string(kindRow->text) : std::string();
    std::string item;
    if (kindRow && reserved == 0 && valueType == 0 && *size == Entry::kKeywordSize) {
      item = kindName + ": " + keywordText(code);
    } else if (kindRow && reserved == 0 && valueType == Entry::kNumericValueType &&
               *size == Entry::kNumericSize && (code == Entry::kUnitTwips || code == Entry::kUnitPercent)) {
      const auto value = *record.readAt<std::int32_t>(offset + Entry::headSize);
      item = kindName + ": " + decimal(value) + (code == Entry::kUnitTwips ? " twips" : " percent");
    } else if (kind == layout::entry_kind::kDisplay && reserved == 0 && valueType == 0 &&
               *size == Entry::kTableDisplaySize) {
      item = "display: " + keywordText(code) +
             "; cell: " + cellBlock(*record.slice(offset + Entry::headSize, layout::TableCellBlock::size));
    } else {
      item = "size " + decimal(*size) + ", kind " + decimal(kind) + ", code " + decimal(code) +
             ", valueType " + decimal(valueType) + ", reserved " + decimal(reserved);
    }
    out.line("entry " + item);
    offset += *size;
  }
  return true;
}

// The records of an import-form document, each checked to lie within the block.
struct RecordSpan {
  std::size_t offset;
  std::uint32_t size;
};

struct Walk {
  std::uint32_t blockSize = 0, firstRecordOffset = 0, documentConstant = 0, recordCount = 0;
  std::vector<RecordSpan> records;
  std::string error;
};

Walk walkImportDocument(ByteView document) {
  Walk walk;
  const auto blockSize = document.read<layout::ImportHeader::BlockSize>();
  if (!blockSize) {
    walk.error = "the document is shorter than its 16-byte header";
    return walk;
  }
  walk.blockSize = *blockSize;
  walk.firstRecordOffset = *document.read<layout::ImportHeader::FirstRecordOffset>();
  walk.documentConstant = *document.read<layout::ImportHeader::DocumentConstant>();
  walk.recordCount = *document.read<layout::ImportHeader::RecordCount>();
  if (walk.blockSize > document.size() || walk.blockSize < layout::ImportHeader::size) {
    walk.error = "blockSize " + decimal(walk.blockSize) + " does not match the " + decimal(document.size()) +
                 " bytes there are";
    return walk;
  }
  if (walk.firstRecordOffset < layout::ImportHeader::size) {
    walk.error = "firstRecordOffset " + decimal(walk.firstRecordOffset) + " lies inside the block header";
    return walk;
  }
  const ByteView block(document.data(), walk.blockSize);
  std::size_t offset = walk.firstRecordOffset;
  for (std::uint32_t i = 0; i < walk.recordCount; ++i) {
    const auto size = block.read<Header::RecordSize>(offset);
    if (!size || *size < Header::size || !block.contains(offset, *size)) {
      walk.error =
          "record " + decimal(i + 1) + " at offset " + decimal(offset) + " does not fit in the block";
      return walk;
    }
    walk.records.push_back({offset, *size});
    offset += *size;
  }
  if (offset != walk.blockSize)
    walk.error =
        "the records end at offset " + decimal(offset) + ", not at blockSize " + decimal(walk.blockSize);
  return walk;
}

}  // namespace

Dump dumpImportDocument(ByteView document) {
  Dump dump;
  const Walk walk = walkImportDocument(document);
  if (walk.blockSize != 0 || walk.recordCount != 0) {
    dump.text = "document: blockSize " + decimal(walk.blockSize) + ", firstRecordOffset " +
                decimal(walk.firstRecordOffset) + ", documentConstant " + decimal(walk.documentConstant) +
                ", recordCount " + decimal(walk.recordCount) + "\n";
  }
  for (std::size_t i = 0; i < walk.records.size(); ++i) {
    const ByteView record = *document.slice(walk.records[i].offset, walk.records[i].size);
    const auto nameLength = *record.read<Header::NameLength>();
    const auto name = record.slice(Header::nameOffset, nameLength);
    const auto kind = *record.read<Header::StyleKind>();
    std::string& text = dump.text;
    text += "\nrecord " + decimal(i + 1) + " at offset " + decimal(walk.records[i].offset) + ": ";
    text += name ? quotedUtf16(*name, nameLength / 2u) : std::string("(name does not fit)");
    text += ", ";
    text += styleKindName(kind);
    if (kind > layout::kCharacterStyle) {
      text += ' ';
      text += decimal(kind);
    }
    text += '\n';
    if (!name) {
      dump.error = "the name of record " + decimal(i + 1) + " does not fit in its record";
      return dump;
    }
    Lister out(record);
    listHeader(out);
    std::string entryError;
    const bool entriesFit = listEntries(out, record, Header::nameOffset + nameLength, entryError);
    dump.text += out.text();
    if (!entriesFit) {
      dump.error = "record " + decimal(i + 1) + ": " + entryError;
      return dump;
    }
  }
  dump.error = walk.error;
  return dump;
}

bool wrapRecords(ByteView document, std::vector<unsigned char>& wrapped, std::string& error) {
  const Walk walk = walkImportDocument(document);
  if (!walk.error.empty()) {
    error = walk.error;
    return false;
  }
  if (walk.recordCount > 0xFFFF) {
    error = decimal(walk.recordCount) + " records are more than a style table can hold";
    return false;
  }
  const std::size_t recordBytes = walk.blockSize - walk.firstRecordOffset;

  // Header, one section named "styles" without data, the table header padded to 48 bytes.
  constexpr std::u16string_view kSectionName = u"styles";
  constexpr std::size_t kSectionBytes = 4 + (kSectionName.size() + 1) * 2 + 4;
  constexpr std::size_t kTableHeaderBytes = 48;
  const std::size_t tableOffset = layout::ExportHeader::size + kSectionBytes;
  wrapped.assign(tableOffset + kTableHeaderBytes + recordBytes, 0);
  const MutableByteView out(wrapped.data(), wrapped.size());

  out.write<layout::ExportHeader::Version>(1000);
  out.write<layout::ExportHeader::SectionCount>(1);
  out.write<layout::ExportHeader::SectionOffset>(layout::ExportHeader::size);
  std::size_t at = layout::ExportHeader::size;
  out.write<layout::NamedSection::Tag>(
      (layout::NamedSection::kTagHigh << 16) | static_cast<std::uint32_t>(kSectionName.size()), at);
  at += layout::NamedSection::nameOffset;
  for (char16_t unit : kSectionName) {
    out.writeAt<std::uint16_t>(at, static_cast<std::uint16_t>(unit));
    at += 2;
  }
  at += 2;                            // the name's zero unit
  out.writeAt<std::uint32_t>(at, 0);  // no section data

  const std::size_t tableLength = kTableHeaderBytes + recordBytes;
  if (tableLength > 0xFFFFFFFFu) {
    error = "the records are too large for a style table";
    return false;
  }
  out.write<layout::StyleTable::TableLength>(static_cast<std::uint32_t>(tableLength), tableOffset);
  out.write<layout::StyleTable::BaseLength>(
      static_cast<std::uint16_t>(kTableHeaderBytes - layout::StyleTable::firstRecordBase), tableOffset);
  out.write<layout::StyleTable::StyleCount>(static_cast<std::uint16_t>(walk.recordCount), tableOffset);
  out.copyIn(tableOffset + kTableHeaderBytes, document.data() + walk.firstRecordOffset, recordBytes);
  return true;
}

}  // namespace cssfilter::tool
