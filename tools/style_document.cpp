// Recognising, listing and wrapping host style documents for the command-line tool.
#include "style_document.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/host_format.h"
#include "format/layout.h"
#include "unicode.h"

namespace cssfilter::tool {
namespace {

namespace layout = cssfilter::layout;
using Header = layout::RecordHeader;

// Reads the import and export layouts of a style document, prints them as text and builds an
// export form from an import form. recogniseForm picks the layout, a walk function collects the
// spans of sections and records plus an error text, and the listing functions print those spans. A
// walk stops at the first part that does not fit and keeps what came before, so a listing can show
// the good part and then the error. previewExport and withoutRecords index the document by an
// earlier walk's spans, so they need the same document that walk was made from.
template <typename T>
std::string decimal(T value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// Upper-case hexadecimal digits, at least `width` of them.
std::string hexDigits(std::uint64_t value, int width) {
  // Sixteen digits hold the largest 64-bit value, so to_chars cannot run out of room here.
  char digits[17];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  std::string text(digits, end);
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  // `width` only pads and never cuts: 5 at width 2 gives "05", while 0x1234 at width 2 stays
  // "1234".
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
  // The quote and the backslash are kept out of the printable case because they delimit and escape
  // in the quoted texts; they get a backslash in front instead, so a listed text can be read back
  // without doubt.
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
  // `maxUnits` counts 16-bit units, not bytes. A read past the end of the view comes back empty
  // and ends the text just as a zero unit does, so a name without a terminator is still listed.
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
  // The table's bits are gathered first so that a set bit without a name is still shown. With
  // names for 0x1 and 0x2 only, the value 0x9 gives the name of 0x1 followed by "other 0x8".
  std::uint32_t named = 0;
  for (const names::NamedValue& row : bits) named |= row.value;
  std::string text = names::bitNames(value & named, bits, ", ", true);
  if ((value & ~named) != 0)
    text += (text.empty() ? "" : ", ") + std::string("other ") + hex(value & ~named, 1);
  return text;
}

// The "not set" values are tested before the range check, so they are labelled whatever their
// size. Other values above 0xFFFFFF have no plain red, green and blue reading and stay bare hex.
std::string colour(std::uint32_t value) {
  std::string text = hex(value, 8);
  if (value == layout::kTextColourNotSet || value == layout::kBackColourNotSet ||
      value == layout::kBackColourNotSetAlt)
    return text + " (not set)";
  if (value > 0xFFFFFF) return text;
  // Red is in the lowest byte, so the bytes are printed from low to high: 0x00332211 is shown as
  // "#112233".
  const auto part = [&](int shift) { return hexDigits((value >> shift) & 0xFF, 2); };
  return text + " (#" + part(0) + part(8) + part(16) + ")";
}

const char* styleKindName(std::uint16_t kind) {
  const names::NamedValue* row = names::find(names::kStyleKinds, kind);
  // Only the pointer is passed on, not the length, so the texts in kStyleKinds have to end in a
  // zero byte.
  return row ? row->text.data() : "unknown kind";
}

std::string listTypeName(std::uint16_t type) {
  const names::NamedValue* row = names::find(names::kListTypes, type);
  return row ? std::string(row->text) : "unknown list type";
}

const names::NamedValue* entryKind(std::uint32_t kind) { return names::find(names::kEntryKinds, kind); }

std::string keywordText(std::uint32_t code) {
  const names::NamedValue* row = names::find(names::kKeywordCodes, code);
  // A code that the table lacks is shown by its number, such as "keyword 77", so unknown entries
  // still appear in the listing.
  return row ? std::string(row->text) : "keyword " + decimal(code);
}

// The points of a twips value in parentheses, for listings: " (11pt)".
std::string inPoints(std::int64_t twips) { return " (" + pointsText(twips) + "pt)"; }

// Names are compared as spelled in host_format.def, which listHeader turns into strings. A length
// field that is renamed there, or added there and not here, loses its points and is listed as a
// bare number.
bool isLengthField(std::string_view name) {
  static constexpr std::string_view kLengths[] = {"leftIndent",    "rightIndent", "firstLineIndent",
                                                  "spaceBefore",   "spaceAfter",  "borderWidth",
                                                  "borderDistance"};
  return std::find(std::begin(kLengths), std::end(kLengths), name) != std::end(kLengths);
}

// The text for a non-zero header field in a listing; empty for a field listed elsewhere.
std::string describeField(std::string_view name, std::int64_t value) {
  // The flag, colour and code branches work on this unsigned form; the length branches use the
  // signed `value`, so negative indents keep their sign.
  const auto bits = static_cast<std::uint32_t>(value);
  if (name == "styleKind") return "";  // on the record's own line
  // The height is negated for the points, so a stored -220 is listed as "-220 (11pt)".
  if (name == "fontHeight") return decimal(value) + inPoints(-value);
  if (isLengthField(name)) return decimal(value) + inPoints(value);
  if (name == "textColour" || name == "backColour") return colour(bits);
  if (name == "paragraphFlags") {
    // Alignment is a number held in the masked bits, not a set of flags, so it is looked up as a
    // whole, zero included. The remaining bits are then named one by one.
    const names::NamedValue* alignment =
        names::find(names::kAlignments, bits & layout::paragraph_flag::kAlignMask);
    const std::string others = bitNames(bits & ~layout::paragraph_flag::kAlignMask, names::kParagraphFlags);
    return hex(bits, 4) + " (" + std::string(alignment->text) + (others.empty() ? "" : ", " + others) + ")";
  }
  if (name == "lineSpacing") {
    // One flag bit chooses the unit. When it is clear the value is a percentage; when it is set it
    // must be removed first, and the rest is twips, so 240 beside the flag reads "240 twips
    // (12pt)".
    if ((bits & layout::kLineSpacingTwips) == 0) return decimal(bits) + " percent";
    const std::uint32_t twips = bits & ~std::uint32_t{layout::kLineSpacingTwips};
    return decimal(twips) + " twips" + inPoints(twips);
  }
  if (name == "borderFlags") return hex(bits, 4) + " (" + bitNames(bits, names::kBorderFlags) + ")";
  if (name == "listType") return decimal(bits) + " (" + listTypeName(static_cast<std::uint16_t>(bits)) + ")";
  if (name == "bulletChar") {
    const names::NamedValue* bullet = names::find(names::kBulletChars, bits);
    return hex(bits, 2) + (bullet ? " (" + std::string(bullet->text) + ")" : "");
  }
  if (name == "bulletWord") return hex(bits, 4);
  if (name == "attributeFlags") return hex(bits, 4) + " (" + bitNames(bits, names::kAttributeFlags) + ")";
  if (name == "paragraphAttributeFlags")
    return hex(bits, 5) + " (" + bitNames(bits, names::kParagraphAttributeFlags) + ")";
  // Fields without a branch of their own end here as plain decimal numbers.
  return decimal(value);
}

// Writes the indented lines for one record. It keeps a reference to the caller's text, which must
// outlive it. field, unused and faceName answer the three kinds of row in host_format.def, and
// listHeader calls them row by row.
class Lister {
 public:
  Lister(ByteView record, std::string& text) : record_(record), text_(text) {}

  void line(std::string_view item) {
    text_ += "  ";
    text_ += item;
    text_ += '\n';
  }

  // One header field, listed when it is not zero.
  template <typename F>
  void field(std::string_view name) {
    // A field beyond the record's end and a field holding zero are both left out. An empty text
    // from describeField also drops the line, which is how styleKind stays off the list.
    const auto value = record_.read<F>();
    if (!value || *value == 0) return;
    const std::string shown = describeField(name, *value);
    if (!shown.empty()) line(std::string(name) + ": " + shown);
  }

  // A byte range no side uses: listed only when something is written there.
  void unused(std::size_t begin, std::size_t length) {
    const auto bytes = record_.slice(begin, length);
    if (!bytes) return;
    // The first non-zero byte makes the whole range print once, zeros included, and then the
    // method returns. Bytes 00 05 at offset 10 give "unused bytes 10 to 11: 00 05".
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
    // The wide name is told apart by its field name alone. Its length is in bytes and is halved to
    // get units; the other face name is read byte by byte.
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
  std::string& text_;
};

// Every row of the record header in offset order: fields, face names and unused bytes.
void listHeader(Lister& out) {
// Each row of host_format.def becomes one call on `out` through these macros, and `#name` supplies
// the label that describeField and faceName compare against. A new row is therefore listed without
// any change here.
#define HOST_RECORD_FIELD(Name, name, type, at) out.field<Header::Name>(#name);
#define HOST_RECORD_BYTES(Name, name, at, length) out.faceName(#name, at, length);
#define HOST_RECORD_GAP(at, length) out.unused(at, length);
#include "format/host_format.def"
}

std::string cellBlock(ByteView cell) {
  using Cell = layout::TableCellBlock;
  std::string text;
  // Puts ", " before every item but the first. As zero fields are skipped, a cell of all zeros
  // gives an empty text.
  const auto add = [&](const std::string& name, const std::string& value) {
    text += (text.empty() ? "" : ", ") + name + " " + value;
  };
  // Used for fields in twips: a borderLeft of 20 becomes "borderLeft 20 (1pt)".
  const auto length = [&](const char* name, std::optional<std::uint16_t> v) {
    if (v && *v != 0) add(name, decimal(*v) + inPoints(*v));
  };
  length("borderLeft", cell.read<Cell::BorderLeft>());
  length("borderTop", cell.read<Cell::BorderTop>());
  length("borderRight", cell.read<Cell::BorderRight>());
  length("borderBottom", cell.read<Cell::BorderBottom>());
  length("paddingLeft", cell.read<Cell::PaddingLeft>());
  length("paddingTop", cell.read<Cell::PaddingTop>());
  length("paddingRight", cell.read<Cell::PaddingRight>());
  length("paddingBottom", cell.read<Cell::PaddingBottom>());
  if (const auto value = cell.read<Cell::BackColour>(); value && *value != 0)
    add("backColour", colour(*value));
  if (const auto value = cell.read<Cell::VerticalAlign>(); value && *value != 0) {
    const names::NamedValue* row = names::find(names::kVerticalAligns, *value);
    add("verticalAlign", decimal(*value) + (row ? " (" + std::string(row->text) + ")" : ""));
  }
  // These bytes lie between two known fields and are read by plain index without a range check, so
  // `cell` must be a whole TableCellBlock, as the slice made in listEntries is.
  for (std::size_t i = Cell::VerticalAlign::end; i < Cell::Flags::offset; ++i)
    if (cell.data()[i] != 0) add("unused byte " + decimal(i), decimal(cell.data()[i]));
  if (const auto value = cell.read<Cell::Flags>(); value && *value != 0)
    add("flags", hex(*value, 4) + " (" + bitNames(*value, names::kCellFlags) + ")");
  return text;
}

// Lists the attribute entries between the name and the record's end. False when an entry
// does not fit in the record.
bool listEntries(Lister& out, ByteView record, std::size_t offset, std::string& error) {
  using Entry = layout::AttributeEntry;
  while (offset < record.size()) {
    const auto size = record.read<Entry::Size>(offset);
    // The lower bound does two jobs: a size of zero would keep the loop at the same offset for
    // ever, and a size below the head would let the reads that follow find nothing. With both
    // checks passed, the head fields can be dereferenced directly.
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
    // An entry is put into words only when its size, value type and reserved field fit a known
    // shape exactly. Anything else falls through to the raw numbers, so an odd entry is shown as
    // it is stored and not under a wrong meaning.
    if (kindRow && reserved == 0 && valueType == 0 && *size == Entry::kKeywordSize) {
      item = kindName + ": " + keywordText(code);
    } else if (kindRow && reserved == 0 && valueType == Entry::kNumericValueType &&
               *size == Entry::kNumericSize && (code == Entry::kUnitTwips || code == Entry::kUnitPercent)) {
      const auto value = *record.read<Entry::Value>(offset);
      item = kindName + ": " + decimal(value) +
             (code == Entry::kUnitTwips ? " twips" + inPoints(value) : std::string(" percent"));
    } else if (kind == layout::entry_kind::kDisplay && reserved == 0 && valueType == 0 &&
               *size == Entry::kTableDisplaySize) {
      // The cell block begins right after the entry's head. The exact size test in the condition
      // above is what allows the slice to be dereferenced.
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

// Steps over `count` records from `offset`; each must hold its header and lie inside `block`.
std::vector<RecordSpan> walkRecords(ByteView block, std::size_t offset, std::size_t count, std::string& error,
                                    std::size_t* end = nullptr) {
  std::vector<RecordSpan> records;
  for (std::size_t i = 0; i < count; ++i) {
    // Accepting only records of at least Header::size lets later code dereference header fields of
    // any span returned here. `error` is written only on failure, so callers pass it in empty and
    // test it afterwards.
    const auto size = block.read<Header::RecordSize>(offset);
    if (!size || *size < Header::size || !block.contains(offset, *size)) {
      error = "record " + decimal(i + 1) + " at offset " + decimal(offset) +
              (size ? " (recordSize " + decimal(*size) + ")" : std::string()) + " does not fit in the block";
      break;
    }
    records.push_back({offset, *size});
    offset += *size;
  }
  // After a full walk this is the offset just past the last record; after a failure it is the
  // offset of the record that did not fit.
  if (end) *end = offset;
  return records;
}

// One record: its title line, its header fields and whatever follows its name.
bool listRecord(std::string& text, ByteView document, std::size_t number, const RecordSpan& span,
                bool entriesExpected, std::string& error) {
  const ByteView record = *document.slice(span.offset, span.size);
  const auto nameLength = *record.read<Header::NameLength>();
  // nameLength comes from the record and may point past its end, in which case the slice is empty.
  // The title line is still written before the function fails, so the listing shows which record
  // is at fault.
  const auto name = record.slice(Header::nameOffset, nameLength);
  const auto kind = *record.read<Header::StyleKind>();
  text += "\nrecord " + decimal(number) + " at offset " + decimal(span.offset) + ": ";
  text += name ? quotedUtf16(*name, nameLength / 2u) : std::string("(name does not fit)");
  text += ", ";
  text += styleKindName(kind);
  // Kinds above the character style carry their number too, which keeps two different unknown
  // kinds apart.
  if (kind > layout::kCharacterStyle) text += ' ' + decimal(kind);
  text += '\n';
  if (!name) {
    error = "the name of record " + decimal(number) + " does not fit in its record";
    return false;
  }
  Lister out(record, text);
  listHeader(out);
  const std::size_t entriesStart = Header::nameOffset + nameLength;
  // The entry error is kept aside because it counts as a failure only when the caller expects
  // entries. For export-form records, bytes that do not parse as entries become a plain note
  // instead.
  std::string entryError;
  if (listEntries(out, record, entriesStart, entryError)) return true;
  if (entriesExpected) {
    error = "record " + decimal(number) + ": " + entryError;
    return false;
  }
  // The count runs from the end of the name to the end of the record, so it also includes entries
  // that were listed before the parse stopped.
  out.line(decimal(record.size() - entriesStart) + " bytes after the name, not attribute entries");
  return true;
}

Listing listImportForm(ByteView document) {
  Listing listing;
  const ImportWalk walk = walkImportDocument(document);
  listing.text = "import-form document: blockSize " + decimal(walk.blockSize) + ", firstRecordOffset " +
                 decimal(walk.firstRecordOffset) + ", documentConstant " + decimal(walk.documentConstant) +
                 ", recordCount " + decimal(walk.recordCount) + "\n";
  // Records that fit are listed even if the walk failed later on. A failure inside a record ends
  // the listing at once and is reported in place of the walk's own error.
  for (std::size_t i = 0; i < walk.records.size(); ++i)
    if (!listRecord(listing.text, document, i + 1, walk.records[i], true, listing.error)) return listing;
  listing.error = walk.error;
  return listing;
}

Listing listExportForm(ByteView document) {
  Listing listing;
  const ExportWalk walk = walkExportDocument(document);
  std::string& text = listing.text;
  text = "export-form document: version " + decimal(walk.version);
  // An unsupported version is only remarked on, and the rest of the document is listed all the
  // same.
  if (walk.version < layout::kMinVersion || walk.version > layout::kMaxVersion)
    text +=
        " (the export reads " + decimal(layout::kMinVersion) + " to " + decimal(layout::kMaxVersion) + ")";
  text += ", sectionCount " + decimal(walk.sectionCount) + ", sectionOffset " + decimal(walk.sectionOffset) +
          ", entryCount " + decimal(walk.entryCount) + ", entryOffset " + decimal(walk.entryOffset) + "\n";
  for (std::size_t i = 0; i < walk.sections.size(); ++i) {
    const SectionSpan& section = walk.sections[i];
    // The low half of the tag is the name's length without its zero unit, hence the added one. A
    // tag ending in 0006, as for "styles", gives 7 units or 14 bytes.
    const std::size_t units = (section.tag & 0xFFFFu) + 1u;
    text +=
        "section " + decimal(i + 1) + " at offset " + decimal(section.offset) + ": " +
        quotedUtf16(*document.slice(section.offset + layout::NamedSection::nameOffset, 2 * units), units) +
        ", " + decimal(section.dataLength) + " bytes of data\n";
  }
  for (std::size_t i = 0; i < walk.entries.size(); ++i)
    text += "fixed-size entry " + decimal(i + 1) + " at offset " + decimal(walk.entries[i].offset) + ": " +
            decimal(walk.entries[i].variableLength) + " bytes of variable data\n";
  if (walk.hasTable) {
    text += "style table at offset " + decimal(walk.tableOffset) + ": tableLength " +
            decimal(walk.tableLength) + ", baseLength " + decimal(walk.baseLength) + ", extraLengthA " +
            decimal(walk.extraLengthA) + ", extraLengthB " + decimal(walk.extraLengthB) + ", styleCount " +
            decimal(walk.styleCount) + "\n";
    // A table without styles is a valid outcome and not an error, so it gets a note and the record
    // loop has nothing to do.
    if (walk.noStyles) text += "  (no styles: the export writes nothing)\n";
  }
  for (std::size_t i = 0; i < walk.records.size(); ++i)
    if (!listRecord(text, document, i + 1, walk.records[i], false, listing.error)) return listing;
  listing.error = walk.error;
  return listing;
}

// Gives every field of `record` whose flag bit is clear the host's "not set" value, little-endian
// over the field's bytes (a face name: all zero).
void applyHostDefaults(MutableByteView record) {
  for (const layout::FlaggedField& field : layout::kFlaggedFields) {
    // The flag word lies in the record itself. A set bit means that the field was given a value,
    // which must survive, so only fields with a clear bit are overwritten.
    if ((*record.view().readAt<std::uint32_t>(field.flagWordOffset) & field.bit) != 0) continue;
    // The lowest byte goes first: a notSet of 0x11223344 is stored as 44 33 22 11. Bytes from the
    // fifth on are zero, which also avoids shifting a value by more bits than it may have.
    for (std::size_t i = 0; i < field.length; ++i)
      record.writeAt<std::uint8_t>(field.offset + i,
                                   static_cast<std::uint8_t>(i < 4 ? field.notSet >> (8 * i) : 0));
  }
}

// The style name up to its terminator as UTF-16 units, never beyond nameLength or the record.
std::u16string nameUnits(ByteView record) {
  std::u16string units;
  const auto nameLength = record.read<Header::NameLength>();
  if (!nameLength) return units;
  // The test on `i + 1` leaves out a lone last byte: a nameLength of 5 reads the units at 0 and 2
  // and ignores the fifth byte.
  for (std::size_t i = 0; i + 1 < *nameLength; i += 2) {
    const auto unit = record.readAt<std::uint16_t>(Header::nameOffset + i);
    if (!unit || *unit == 0) break;
    units += static_cast<char16_t>(*unit);
  }
  return units;
}

}  // namespace

std::string pointsText(std::int64_t twips) {
  // A twip is 0.05 points, so two decimals are always exact.
  const bool negative = twips < 0;
  // The sign is taken off in unsigned arithmetic because the lowest 64-bit value has no positive
  // counterpart in the signed type.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(twips) : static_cast<std::uint64_t>(twips);
  std::string text = (negative ? "-" : "") + decimal(magnitude / 20);
  // Each twip left over counts 5 hundredths, and a trailing zero is dropped. 230 twips give 11 and
  // 50, shown as "11.5"; 221 give 11 and 5, shown as "11.05"; -5 gives "-0.25".
  const std::uint64_t hundredths = (magnitude % 20) * 5;
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

ImportWalk walkImportDocument(ByteView document) {
  ImportWalk walk;
  const auto blockSize = document.read<layout::ImportHeader::BlockSize>();
  // Once the whole header is known to be there, the three reads further down can be dereferenced.
  if (!blockSize || !document.contains(0, layout::ImportHeader::size)) {
    walk.error = "the document is shorter than its 16-byte header";
    return walk;
  }
  walk.blockSize = *blockSize;
  walk.firstRecordOffset = *document.read<layout::ImportHeader::FirstRecordOffset>();
  walk.documentConstant = *document.read<layout::ImportHeader::DocumentConstant>();
  walk.recordCount = *document.read<layout::ImportHeader::RecordCount>();
  // Only a blockSize larger than the document is refused. A smaller one passes, and the bytes
  // after it are ignored.
  if (walk.blockSize > document.size() || walk.blockSize < layout::ImportHeader::size) {
    walk.error = "blockSize " + decimal(walk.blockSize) + " does not match the " + decimal(document.size()) +
                 " bytes there are";
    return walk;
  }
  if (walk.firstRecordOffset < layout::ImportHeader::size) {
    walk.error = "firstRecordOffset " + decimal(walk.firstRecordOffset) + " lies inside the block header";
    return walk;
  }
  // The view ends at blockSize, so a record cannot reach into bytes that follow the block.
  const ByteView block(document.data(), walk.blockSize);
  std::size_t end = 0;
  walk.records = walkRecords(block, walk.firstRecordOffset, walk.recordCount, walk.error, &end);
  // Records must fill the block exactly: from offset 16, one record of 200 bytes needs a blockSize
  // of 216. This check also catches a first offset beyond the block when there are no records. It
  // is skipped after a failed walk to keep the earlier message.
  if (walk.error.empty() && end != walk.blockSize)
    walk.error =
        "the records end at offset " + decimal(end) + ", not at blockSize " + decimal(walk.blockSize);
  return walk;
}

// The tool's sentence for what broke in the walk of the export form.
std::string describeError(ByteView document, const export_form::Error& error, std::size_t tableOffset) {
  using Part = export_form::Error::Part;
  const std::string where = " at offset " + decimal(error.offset);
  switch (error.part) {
    case Part::EntryOffset:
      return "entryOffset " + decimal(error.offset) + " lies outside the document";
    case Part::FixedEntry:
      return "fixed-size entry " + decimal(error.number) + where + " does not fit";
    case Part::SectionOffset:
      return "sectionOffset " + decimal(error.offset) + " lies outside the document";
    case Part::SectionTag:
      return "section " + decimal(error.number) + where + " has the tag " + hex(error.value, 8) +
             ", whose high 16 bits are not 2";
    case Part::Section:
      return "section " + decimal(error.number) + where + " does not fit";
    case Part::TableHeader:
      return "the style table header" + where + " does not fit";
    case Part::FirstRecord:
      // For this part error.value is relative to the style table, so the table's offset is added
      // to give a position in the document.
      return "record 1 at offset " + decimal(tableOffset + error.value) + " does not fit in the block";
    case Part::Record:
      // The size is quoted only if a whole record header fits at that offset; otherwise there is
      // no complete header to take it from.
      return "record " + decimal(error.number) + where +
             (document.contains(error.offset, Header::size) ? " (recordSize " + decimal(error.value) + ")"
                                                            : std::string()) +
             " does not fit in the block";
  }
  return "the document does not hold together";
}

ExportWalk walkExportDocument(ByteView document) {
  using ExportHeader = layout::ExportHeader;
  ExportWalk walk;
  // A document of exactly 14 bytes is refused too. Anything longer holds the full header, so the
  // reads below need no checks of their own.
  if (document.size() <= ExportHeader::size) {
    walk.error = "the document is not longer than its 14-byte header";
    return walk;
  }
  walk.version = *document.read<ExportHeader::Version>();
  walk.sectionCount = *document.read<ExportHeader::SectionCount>();
  walk.sectionOffset = *document.read<ExportHeader::SectionOffset>();
  walk.entryCount = *document.read<ExportHeader::EntryCount>();
  walk.entryOffset = *document.read<ExportHeader::EntryOffset>();
  // A version out of range is listed, not refused: the listing says what the export reads.
  switch (export_form::sectionFault(document)) {
    // Both faults end the walk before any section is visited, but the header numbers are already
    // stored, so the listing can still print them.
    case export_form::HeaderFault::NoSections:
      walk.error = "sectionCount is 0";
      return walk;
    case export_form::HeaderFault::SectionOffsetInHeader:
      walk.error = "sectionOffset " + decimal(walk.sectionOffset) + " lies inside the header";
      return walk;
    default:
      break;
  }
  // The callbacks store sections and entries as they are met, so those before a failure remain in
  // the walk.
  const export_form::StyleTableWalk table = export_form::walkToStyleTable(
      document, [&walk](const SectionSpan& section) { walk.sections.push_back(section); },
      [&walk](const FixedEntrySpan& entry) { walk.entries.push_back(entry); });
  // The table counts as present only when its header could be read. With a later error it stays
  // present, and the listing shows its numbers before the error.
  walk.hasTable =
      table.tableReached && !(table.error && table.error->part == export_form::Error::Part::TableHeader);
  walk.tableOffset = table.tableOffset;
  walk.tableLength = table.tableLength;
  walk.baseLength = table.baseLength;
  walk.extraLengthA = table.extraLengthA;
  walk.extraLengthB = table.extraLengthB;
  walk.styleCount = table.styleCount;
  if (table.error) {
    walk.error = describeError(document, *table.error, table.tableOffset);
    return walk;
  }
  if (!table.holdsStyles) {
    walk.noStyles = true;
    return walk;
  }
  walk.firstRecordOffset = table.firstRecordOffset;
  export_form::ViewSource source(document);
  // Each accepted record is stored at once, so a failure at record 3 leaves the first two in the
  // walk.
  const auto recordError = export_form::walkRecords(
      source, table,
      [&walk](std::size_t, RecordSpan record, const unsigned char*) { walk.records.push_back(record); });
  if (recordError) walk.error = describeError(document, *recordError, table.tableOffset);
  return walk;
}

Form recogniseForm(ByteView document) {
  const auto blockSize = document.read<layout::ImportHeader::BlockSize>();
  const auto first = document.read<layout::ImportHeader::FirstRecordOffset>();
  // `contains` is tested first so that the dereferences after it are valid. The match on size is
  // exact, which is stricter than walkImportDocument: a block with bytes after it is not
  // recognised as the import form.
  if (document.contains(0, layout::ImportHeader::size) && *blockSize == document.size() &&
      *first == layout::kFirstRecordOffset)
    return Form::Import;
  // The export form is tried second and judged by its section fields alone, not by its version, so
  // a document with an unsupported version still reaches the listing that reports it.
  if (document.size() > layout::ExportHeader::size) {
    const auto sections = *document.read<layout::ExportHeader::SectionCount>();
    const auto sectionOffset = *document.read<layout::ExportHeader::SectionOffset>();
    if (sections != 0 && sectionOffset >= layout::ExportHeader::size && sectionOffset < document.size())
      return Form::Export;
  }
  return Form::Neither;
}

std::string describeOtherContent(ByteView document) {
  if (document.size() == 0) return "the file is empty";
  std::size_t control = 0;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const unsigned char c = document.data()[i];
    // Tab, line feed, carriage return and form feed are normal in CSS and do not count. A single
    // other control byte makes the content binary; ASCII text stored as UTF-16 is therefore
    // described by its bytes, because of its zeros.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++control;
  }
  std::string start;
  for (std::size_t i = 0; i < document.size() && i < 24; ++i) start += escapeByte(document.data()[i]);
  if (control == 0)
    return decimal(document.size()) + " bytes of text beginning \"" + start +
           "\" (for CSS text use import or convert)";
  std::string text = decimal(document.size()) + " bytes beginning";
  for (std::size_t i = 0; i < document.size() && i < 8; ++i) text += ' ' + hexDigits(document.data()[i], 2);
  // For binary content the fields that recogniseForm looks at are printed beside the values it
  // wants, for each form whose header would fit. The limits quoted here have to be kept in step
  // with that function.
  if (document.contains(0, layout::ImportHeader::size))
    text += "; as an import form blockSize " + decimal(*document.read<layout::ImportHeader::BlockSize>()) +
            " and firstRecordOffset " + decimal(*document.read<layout::ImportHeader::FirstRecordOffset>()) +
            " (expected " + decimal(document.size()) + " and 16)";
  if (document.size() > layout::ExportHeader::size)
    text += "; as an export form sectionCount " +
            decimal(*document.read<layout::ExportHeader::SectionCount>()) + " and sectionOffset " +
            decimal(*document.read<layout::ExportHeader::SectionOffset>()) +
            " (expected at least 1, and 14 to " + decimal(document.size() - 1) + ")";
  return text;
}

Listing listDocument(ByteView document, Form form) {
  if (form == Form::Import) return listImportForm(document);
  if (form == Form::Export) return listExportForm(document);
  // With neither form the text stays empty and only the error is filled in.
  return Listing{"", "not a style document: " + describeOtherContent(document)};
}

bool wrapRecords(ByteView document, Bytes& wrapped, std::string& error) {
  // The walk and both size checks come before `wrapped` is touched, so on failure it keeps its old
  // content and only `error` changes.
  const ImportWalk walk = walkImportDocument(document);
  if (!walk.error.empty()) {
    error = walk.error;
    return false;
  }
  // The style count is a 16-bit field in the table, so a larger number would be cut without notice
  // by the cast below.
  if (walk.recordCount > 0xFFFF) {
    error = decimal(walk.recordCount) + " records are more than the 65535 that a style table can hold";
    return false;
  }
  // This cannot go below zero: a walk without error has its records ending exactly at blockSize,
  // so the first offset is never beyond it.
  const std::size_t recordBytes = walk.blockSize - walk.firstRecordOffset;

  // Header, one section named "styles" without data, the table header padded to 48 bytes.
  constexpr std::u16string_view kSectionName = u"styles";
  // Tag, name with its zero unit, and data length: 4 + 14 + 4 = 22 bytes. After the 14-byte header
  // the table is at offset 36 and the first record at 84.
  constexpr std::size_t kSectionBytes = 4 + (kSectionName.size() + 1) * 2 + 4;
  constexpr std::size_t kTableHeaderBytes = 48;
  const std::size_t tableOffset = layout::ExportHeader::size + kSectionBytes;
  const std::size_t tableLength = kTableHeaderBytes + recordBytes;
  if (tableLength > 0xFFFFFFFFu) {
    error = decimal(recordBytes) + " bytes of records are more than the " +
            decimal(0xFFFFFFFFu - kTableHeaderBytes) + " that a style table can hold";
    return false;
  }
  // Everything starts as zero, and the fields not written below, such as the entry count and the
  // extra lengths, depend on that.
  wrapped.assign(tableOffset + kTableHeaderBytes + recordBytes, 0);
  const MutableByteView out(wrapped.data(), wrapped.size());

  out.write<layout::ExportHeader::Version>(1000);
  out.write<layout::ExportHeader::SectionCount>(1);
  out.write<layout::ExportHeader::SectionOffset>(layout::ExportHeader::size);
  std::size_t at = layout::ExportHeader::size;
  // The high half marks a named section and the low half holds the name's length, 6 here, without
  // the zero unit.
  out.write<layout::NamedSection::Tag>(
      (layout::NamedSection::kTagHigh << 16) | static_cast<std::uint32_t>(kSectionName.size()), at);
  at += layout::NamedSection::nameOffset;
  for (char16_t unit : kSectionName) {
    out.writeAt<std::uint16_t>(at, static_cast<std::uint16_t>(unit));
    at += 2;
  }
  at += 2;                            // the name's zero unit
  out.writeAt<std::uint32_t>(at, 0);  // no section data

  // The table's length covers its padded header and the records. The base length is counted from
  // firstRecordBase, so the two together lead to the first record at byte 48 of the table.
  out.write<layout::StyleTable::TableLength>(static_cast<std::uint32_t>(tableLength), tableOffset);
  out.write<layout::StyleTable::BaseLength>(
      static_cast<std::uint16_t>(kTableHeaderBytes - layout::StyleTable::firstRecordBase), tableOffset);
  out.write<layout::StyleTable::StyleCount>(static_cast<std::uint16_t>(walk.recordCount), tableOffset);
  const std::size_t recordsAt = tableOffset + kTableHeaderBytes;
  out.copyIn(recordsAt, document.data() + walk.firstRecordOffset, recordBytes);
  for (const RecordSpan& span : walk.records) {
    // Spans hold offsets in the import document and must be moved to the copy: with a first offset
    // of 16, a record at 216 is found at 84 + 200 = 284. The defaults go into the copy, and
    // `document` stays unchanged.
    const MutableByteView record(wrapped.data() + recordsAt + (span.offset - walk.firstRecordOffset),
                                 span.size);
    applyHostDefaults(record);
  }
  return true;
}

ExportPreview previewExport(ByteView document, const ExportWalk& walk) {
  ExportPreview preview;
  preview.records = walk.records.size();
  // One chooser serves the whole loop and is asked in record order, once for each record.
  export_form::RecordChooser chooser;
  for (std::size_t i = 0; i < walk.records.size(); ++i) {
    const ByteView record = *document.slice(walk.records[i].offset, walk.records[i].size);
    const std::u16string name = nameUnits(record);
    // `continue` moves on to the next record, while `break` only leaves the switch and reaches the
    // candidate count. Each record thus lands in one of the four counters, which add up to
    // `records`.
    switch (chooser.choose(*record.read<Header::NameLength>(), *record.read<Header::StyleKind>(), name)) {
      case export_form::RecordChoice::NoName:
        ++preview.noName;
        continue;
      case export_form::RecordChoice::OtherKind:
        ++preview.otherKind;
        continue;
      case export_form::RecordChoice::DefaultStyle:
        ++preview.normal;
        continue;
      case export_form::RecordChoice::Written:
        break;
    }
    ++preview.candidates;
    // The export tests the name's ANSI form; the refused characters are basic Latin, which
    // every code page keeps as they are.
    for (char16_t unit : name) {
      if (export_form::isRefusedInSelector(unit)) {
        // The inner break stops at the first refused character, so a record is listed at most
        // once. It still counts as a candidate. Record numbers start at 1, as in the listing.
        preview.refused.push_back({i + 1, unicode::utf8FromUtf16(name), static_cast<char>(unit)});
        break;
      }
    }
  }
  return preview;
}

Bytes withoutRecords(ByteView document, const ExportWalk& walk, const std::vector<RefusedName>& refused) {
  // The change is made in a copy, and only the style kind of the refused records is overwritten.
  // No bytes move, so offsets, sizes and the style count in the document still agree. Record
  // numbers start at 1 and must come from this same walk, hence the subtraction when indexing.
  Bytes copy(document.data(), document.data() + document.size());
  const MutableByteView out(copy.data(), copy.size());
  for (const RefusedName& name : refused)
    out.write<Header::StyleKind>(layout::style_kind::kUnclassified,
                                 walk.records[name.recordNumber - 1].offset);
  return copy;
}

}  // namespace cssfilter::tool
