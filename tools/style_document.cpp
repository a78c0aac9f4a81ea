// Listing and wrapping of host style documents for the command-line tool.
#include "style_document.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Names of the set bits of `value`, in ascending bit order, and any unnamed bits in hex.
struct BitName {
  std::uint32_t bit;
  const char* name;
};
template <std::size_t N>
std::string bitNames(std::uint32_t value, const BitName (&names)[N]) {
  std::string text;
  std::uint32_t unnamed = value;
  for (const auto& entry : names) {
    if ((value & entry.bit) == 0) continue;
    unnamed &= ~entry.bit;
    if (!text.empty()) text += ", ";
    text += entry.name;
  }
  if (unnamed != 0) text += (text.empty() ? "" : ", ") + std::string("other ") + hex(unnamed, 1);
  return text;
}

const BitName kAttributeBits[] = {
    {layout::attribute::kFaceName, "faceName"},     {layout::attribute::kFontHeight, "fontHeight"},
    {layout::attribute::kFontWeight, "fontWeight"}, {layout::attribute::kItalic, "italic"},
    {layout::attribute::kUnderline, "underline"},   {layout::attribute::kStrikeOut, "strikeOut"},
    {layout::attribute::kTextColour, "textColour"}, {layout::attribute::kBackColour, "backColour"},
};

const BitName kParagraphAttributeBits[] = {
    {layout::paragraph_attribute::kParagraphFlags, "paragraphFlags"},
    {layout::paragraph_attribute::kLeftIndent, "leftIndent"},
    {layout::paragraph_attribute::kRightIndent, "rightIndent"},
    {layout::paragraph_attribute::kFirstLineIndent, "firstLineIndent"},
    {layout::paragraph_attribute::kSpaceBefore, "spaceBefore"},
    {layout::paragraph_attribute::kSpaceAfter, "spaceAfter"},
    {layout::paragraph_attribute::kLineSpacing, "lineSpacing"},
    {layout::paragraph_attribute::kBorderFlags, "borderFlags"},
    {layout::paragraph_attribute::kBorderWidth, "borderWidth"},
    {layout::paragraph_attribute::kListType, "listType"},
    {layout::paragraph_attribute::kNumberingLevel, "numberingLevel"},
    {layout::paragraph_attribute::kListWordC, "listWordC"},
    {layout::paragraph_attribute::kBulletChar, "bulletChar"},
    {layout::paragraph_attribute::kBulletWord, "bulletWord"},
    {layout::paragraph_attribute::kListByte, "listByte"},
    {layout::paragraph_attribute::kNumberingStart, "numberingStart"},
};

// Alignment (bits 14 and 15) is listed apart from these.
const BitName kParagraphFlagBits[] = {
    {layout::paragraph_flag::kKeepTogether, "keep together"},
    {layout::paragraph_flag::kKeepWithNext, "keep with next"},
    {layout::paragraph_flag::kPageBreak, "page break"},
    {layout::paragraph_flag::kWidows2, "widows 2"},
    {layout::paragraph_flag::kWidows3, "widows 3"},
    {layout::paragraph_flag::kWidows4, "widows 4"},
};

const BitName kBorderBits[] = {
    {0x01, "left"}, {0x02, "right"}, {0x04, "top"}, {0x08, "bottom"}, {0x20, "single"}, {0x40, "double"},
};

const BitName kCellFlagBits[] = {
    {0x01, "borderLeft"},  {0x02, "borderTop"},      {0x04, "borderRight"},  {0x08, "borderBottom"},
    {0x10, "paddingLeft"}, {0x20, "paddingTop"},     {0x40, "paddingRight"}, {0x80, "paddingBottom"},
    {0x100, "backColour"}, {0x200, "verticalAlign"},
};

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
  switch (kind) {
    case 0:
      return "unclassified";
    case layout::kParagraphStyle:
      return "paragraph";
    case layout::kCharacterStyle:
      return "character";
    default:
      return "unknown kind";
  }
}

const char* listTypeName(std::uint16_t type) {
  static const char* const kNames[] = {
      "no list",          "bullet",          "decimal", "lower-case letters", "upper-case letters",
      "upper-case Roman", "lower-case Roman"};
  return type >= 1 && type <= 7 ? kNames[type - 1] : "unknown list type";
}

const char* entryKindName(std::uint32_t kind) {
  switch (kind) {
    case 1:
      return "display";
    case 2:
      return "relative font size";
    case 3:
      return "margin";
    case 4:
      return "margin left";
    case 5:
      return "margin top";
    case 6:
      return "margin right";
    case 7:
      return "margin bottom";
    case 8:
      return "white-space";
    case 9:
      return "width";
    case 12:
      return "relative first-line indent";
    case 13:
      return "position";
    case 14:
      return "top";
    case 15:
      return "left";
    case 16:
      return "right";
    case 17:
      return "bottom";
    case 18:
      return "height";
    case 19:
      return "float";
    case 20:
      return "page break after";
    case 21:
      return "page break before";
    default:
      return nullptr;
  }
}

const char* keywordCodeName(std::uint32_t code) {
  switch (code) {
    case 6:
      return "inline";
    case 7:
      return "block";
    case 8:
      return "run-in";
    case 9:
      return "compact";
    case 10:
      return "marker";
    case 11:
      return "table";
    case 12:
      return "inline-table";
    case 13:
      return "table-row-group";
    case 14:
      return "table-header-group";
    case 15:
      return "table-footer-group";
    case 16:
      return "table-row";
    case 17:
      return "table-column-group";
    case 18:
      return "table-column";
    case 19:
      return "table-cell";
    case 20:
      return "table-caption";
    case 21:
      return "none";
    case 22:
      return "hidden";
    case 23:
      return "list-item";
    case 25:
      return "normal";
    case 26:
      return "pre";
    case 27:
      return "nowrap";
    case 28:
      return "static";
    case 29:
      return "relative";
    case 30:
      return "absolute";
    case 31:
      return "fixed";
    case 33:
      return "right";
    case 34:
      return "left";
    case 35:
      return "always";
    case 36:
      return "avoid";
    case 37:
      return "auto";
    default:
      return nullptr;
  }
}

std::string keywordText(std::uint32_t code) {
  const char* name = keywordCodeName(code);
  return name ? std::string(name) : "keyword " + decimal(code);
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
  template <typename F, typename Describe>
  void field(const char* name, Describe describe) {
    const auto value = record_.read<F>();
    if (!value || *value == 0) return;
    line(std::string(name) + ": " + describe(*value));
  }
  template <typename F>
  void number(const char* name) {
    field<F>(name, [](auto v) { return decimal(v); });
  }
  template <typename F>
  void hexNumber(const char* name) {
    field<F>(name, [](auto v) { return hex(v, 2 * static_cast<int>(sizeof v)); });
  }

  // A byte range no side uses: listed only when something is written there.
  void unused(std::size_t begin, std::size_t end) {
    const auto bytes = record_.slice(begin, end - begin);
    if (!bytes) return;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      if (bytes->data()[i] == 0) continue;
      std::string hexBytes;
      for (std::size_t j = 0; j < bytes->size(); ++j) {
        if (j != 0) hexBytes += ' ';
        hexBytes += hexDigits(bytes->data()[j], 2);
      }
      line("unused bytes " + decimal(begin) + " to " + decimal(end - 1) + ": " + hexBytes);
      return;
    }
  }

 private:
  ByteView record_;
  std::string text_;
};

void listHeader(Lister& out, ByteView record) {
  out.number<Header::RecordSize>("recordSize");
  out.unused(6, 8);
  out.number<Header::ParentIndex>("parentIndex");
  out.number<Header::FontHeight>("fontHeight");
  out.unused(12, 18);
  out.number<Header::FontWeight>("fontWeight");
  out.number<Header::Italic>("italic");
  out.number<Header::Underline>("underline");
  out.number<Header::StrikeOut>("strikeOut");
  out.unused(23, 28);
  if (const auto face = record.slice(Header::faceNameOffset, Header::faceNameBytes);
      face && face->data()[0]) {
    std::size_t length = 0;
    while (length < face->size() && face->data()[length] != 0) ++length;
    out.line("faceName: " + quotedBytes(ByteView(face->data(), length)));
  }
  out.unused(60, 76);
  if (const auto wide = record.slice(Header::faceNameWideOffset, 2 * Header::faceNameWideUnits);
      wide && wide->readAt<std::uint16_t>(0) != 0)
    out.line("faceNameWide: " + quotedUtf16(*wide, Header::faceNameWideUnits));
  out.unused(140, 142);
  out.field<Header::TextColour>("textColour", colour);
  out.field<Header::BackColour>("backColour", colour);
  out.field<Header::ParagraphFlags>("paragraphFlags", [](std::uint16_t v) {
    static const char* const kAlignment[] = {"left", "right", "centre", "justified"};
    std::string text = hex(v, 4) + " (" + kAlignment[(v & layout::paragraph_flag::kAlignMask) >> 14];
    const std::string others = bitNames(v & ~layout::paragraph_flag::kAlignMask, kParagraphFlagBits);
    return text + (others.empty() ? "" : ", " + others) + ")";
  });
  out.number<Header::LeftIndent>("leftIndent");
  out.number<Header::RightIndent>("rightIndent");
  out.number<Header::FirstLineIndent>("firstLineIndent");
  out.number<Header::SpaceBefore>("spaceBefore");
  out.number<Header::SpaceAfter>("spaceAfter");
  out.field<Header::LineSpacing>("lineSpacing", [](std::uint16_t v) {
    return (v & 0x8000) ? decimal(v & 0x7FFF) + " twips" : decimal(v) + " percent";
  });
  out.field<Header::BorderFlags>(
      "borderFlags", [](std::uint16_t v) { return hex(v, 4) + " (" + bitNames(v, kBorderBits) + ")"; });
  out.number<Header::BorderWidth>("borderWidth");
  out.number<Header::BorderDistance>("borderDistance");
  out.unused(170, 212);
  out.field<Header::ListType>("listType",
                              [](std::uint16_t v) { return decimal(v) + " (" + listTypeName(v) + ")"; });
  out.number<Header::NumberingLevel>("numberingLevel");
  out.number<Header::ListByte>("listByte");
  out.number<Header::ListWordA>("listWordA");
  out.number<Header::NumberingStart>("numberingStart");
  out.number<Header::ListWordB>("listWordB");
  out.number<Header::ListWordC>("listWordC");
  out.hexNumber<Header::BulletChar>("bulletChar");
  out.hexNumber<Header::BulletWord>("bulletWord");
  out.unused(228, 246);
  out.number<Header::NameLength>("nameLength");
  out.field<Header::AttributeFlags>(
      "attributeFlags", [](std::uint32_t v) { return hex(v, 4) + " (" + bitNames(v, kAttributeBits) + ")"; });
  out.field<Header::ParagraphAttributeFlags>("paragraphAttributeFlags", [](std::uint32_t v) {
    return hex(v, 5) + " (" + bitNames(v, kParagraphAttributeBits) + ")";
  });
  out.unused(256, 274);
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
    add("flags", hex(*v, 4) + " (" + bitNames(*v, kCellFlagBits) + ")");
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
    const char* kindName = entryKindName(kind);
    std::string item;
    if (kindName && reserved == 0 && valueType == 0 && *size == Entry::kKeywordSize) {
      item = std::string(kindName) + ": " + keywordText(code);
    } else if (kindName && reserved == 0 && valueType == Entry::kNumericValueType &&
               *size == Entry::kNumericSize && (code == Entry::kUnitTwips || code == Entry::kUnitPercent)) {
      const auto value = *record.readAt<std::int32_t>(offset + Entry::headSize);
      item =
          std::string(kindName) + ": " + decimal(value) + (code == Entry::kUnitTwips ? " twips" : " percent");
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
    listHeader(out, record);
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
