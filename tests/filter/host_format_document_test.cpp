// docs/host-format.md, the host developers' description of the style document, held to the
// layouts the filter uses: every offset table and every table of flag bits and codes must
// name the same fields at the same offsets with the same types and values, and the worked
// example must export to the text the document shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "format/host_format.h"
#include "format/layout.h"
#include "platform/global_memory.h"
#include "support/file_reading.h"
#include "support/host_document.h"

namespace cssfilter {
namespace {

using testing::Bytes;
using testing::GlobalBlock;

// ---- Reading the markdown ----------------------------------------------------------------

struct Table {
  std::string heading;  // the nearest heading above the table
  // Header cells keep their backticks, so a lookup must spell them as the document does, as in
  // "`size`".
  std::vector<std::string> columns;
  // A row has as many cells as its own line, which can be fewer than the columns, so an index from
  // columnIndex may lie past a row's end.
  std::vector<std::vector<std::string>> rows;
};
// language is whatever follows the three opening backticks, untrimmed. text gets one '\n' after
// each line, the last included, and holds neither fence.
struct CodeBlock {
  std::string heading;
  std::string language;
  std::string text;
};
struct Markdown {
  std::vector<Table> tables;
  std::vector<CodeBlock> codeBlocks;
};

// Strips spaces only; tabs and '\r' stay. Text of nothing but spaces gives an empty string, and
// has to return early because `first` is then npos and no valid start for substr.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Each bar closes a cell, so text after the last bar is dropped and a bar inside a cell would
// split it. "| 0 | u16 |" has bars at 0, 4 and 10 and gives "0" and "u16"; start then equals the
// size, 11, and the loop ends.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 1;  // after the leading bar
  while (start < line.size()) {
    const std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) break;
    cells.push_back(trim(std::string_view(line).substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

// A line-by-line reader that covers just the markdown this document needs. `code` and `table`
// point at the last element of their vectors; a push_back could move the elements, so each push is
// followed at once by setting the pointer again.
Markdown parseMarkdown(const std::string& text) {
  Markdown doc;
  std::istringstream in(text);
  std::string line, heading;
  CodeBlock* code = nullptr;
  Table* table = nullptr;
  while (std::getline(in, line)) {
    // Inside a fence this test comes first, so lines starting with '#' or '|' stay part of the
    // code instead of opening a heading or a table. A fence left open takes in the rest of the
    // text.
    if (code != nullptr) {
      if (line.rfind("```", 0) == 0) {
        code = nullptr;
      } else {
        code->text += line + "\n";
      }
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      doc.codeBlocks.push_back({heading, line.substr(3), {}});
      code = &doc.codeBlocks.back();
      table = nullptr;
    } else if (line.rfind("#", 0) == 0) {
      // The level is dropped with the '#' marks: "## Record header" and "### Record header" both
      // become "Record header".
      heading = trim(line.substr(line.find_first_not_of('#')));
      table = nullptr;
    } else if (line.rfind("|", 0) == 0) {
      // The first bar line after anything else is the column header, later ones are rows. The
      // separator is recognised by "|---" without a space, so "| --- |" would be kept as a row.
      if (table == nullptr) {
        doc.tables.push_back({heading, cellsOf(line), {}});
        table = &doc.tables.back();
      } else if (line.rfind("|---", 0) != 0) {
        table->rows.push_back(cellsOf(line));
      }
    } else {
      // A blank line or plain text ends the table, so two tables under one heading stay apart when
      // such a line is between them.
      table = nullptr;
    }
  }
  return doc;
}

const Markdown& hostFormatDocument() {
  static const Markdown doc = parseMarkdown(testing::readFile(CSSFILTER_HOST_FORMAT_DOCUMENT));
  return doc;
}

// The table under `heading` whose first column is `firstColumn`; null (and a failure) when
// there is none. A table without rows is a failure too: the tests that walk its rows would
// check nothing.
const Table* tableUnder(const std::string& heading, const std::string& firstColumn) {
  for (const Table& table : hostFormatDocument().tables)
    if (table.heading == heading && !table.columns.empty() && table.columns[0] == firstColumn) {
      if (table.rows.empty()) ADD_FAILURE() << "the table under \"" << heading << "\" has no rows";
      return &table;
    }
  ADD_FAILURE() << "no table starting with column \"" << firstColumn << "\" under \"" << heading << "\"";
  return nullptr;
}

// On a missing column the failure is recorded and 0 returned, so the caller goes on with the first
// column in a test that has already failed.
std::size_t columnIndex(const Table& table, const std::string& name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (table.columns[i] == name) return i;
  ADD_FAILURE() << "table under \"" << table.heading << "\" has no column \"" << name << "\"";
  return 0;
}

// The first backticked word of a cell, or nothing when the cell does not start with one.
std::string nameIn(const std::string& cell) {
  // "`kind` of entry" gives "kind". A missing closing backtick gives an empty string too, which
  // callers take as a cell without a name.
  if (cell.size() < 2 || cell[0] != '`') return {};
  const auto close = cell.find('`', 1);
  return close == std::string::npos ? std::string() : cell.substr(1, close - 1);
}

// Base 0 lets the prefix choose: "0x10" is 16, "10" is 10 and "010" is 8. Text that is no number
// makes stoul throw, which becomes nullopt.
std::optional<std::uint32_t> numberIn(const std::string& cell) {
  std::size_t used = 0;
  try {
    const unsigned long value = std::stoul(cell, &used, 0);
    // A note may follow the number, but only after a space: "4 (fixed)" reads as 4, while "4x" is
    // refused instead of passing as 4.
    if (used != cell.size() && cell[used] != ' ') return std::nullopt;
    return static_cast<std::uint32_t>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// ---- What the code says -------------------------------------------------------------------

enum class Kind { Unsigned, Signed, Array };

struct FieldLayout {
  std::string name;
  // Counted from the start of the structure the field belongs to, not from the start of the
  // document.
  std::size_t offset;
  std::size_t width;
  Kind kind;
};

// Takes offset, width and signedness from the layout's own field type, so only the name is written
// by hand. A std::int16_t field at offset 6 becomes {name, 6, 2, Signed}.
template <typename F>
FieldLayout field(const char* name) {
  using T = typename F::Type;
  return {name, F::offset, sizeof(T), std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned};
}
FieldLayout byteArray(const char* name, std::size_t offset, std::size_t width) {
  return {name, offset, width, Kind::Array};
}

// A type cell: u8 to u32, i16, i32, or "N bytes"; nothing for a length the layout does not
// fix ("V bytes").
std::optional<std::pair<std::size_t, Kind>> typeIn(const std::string& cell) {
  if (cell == "u8") return std::pair{std::size_t{1}, Kind::Unsigned};
  if (cell == "u16") return std::pair{std::size_t{2}, Kind::Unsigned};
  if (cell == "u32") return std::pair{std::size_t{4}, Kind::Unsigned};
  if (cell == "i16") return std::pair{std::size_t{2}, Kind::Signed};
  if (cell == "i32") return std::pair{std::size_t{4}, Kind::Signed};
  // The 6 is the length of " bytes", and the match must end the cell. In "26 bytes" it is found at
  // 2, and 2 + 6 is the cell's size, so the width is 26; in "V bytes" the count does not read and
  // the result is nullopt.
  const auto bytes = cell.find(" bytes");
  if (bytes != std::string::npos && bytes + 6 == cell.size()) {
    if (const auto count = numberIn(cell.substr(0, bytes)))
      return std::pair{std::size_t{*count}, Kind::Array};
  }
  return std::nullopt;
}

const FieldLayout* find(const std::vector<FieldLayout>& fields, const std::string& name) {
  for (const FieldLayout& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Every named row of the offset table matches a field of the code and every field of the
// code has its row. With `size`, the rows of fixed offset and width tile 0 to size exactly.
void expectLayout(const std::string& heading, const std::vector<FieldLayout>& fields,
                  std::optional<std::size_t> size) {
  SCOPED_TRACE(heading);
  const Table* table = tableUnder(heading, "Offset");
  if (table == nullptr) return;
  const std::size_t typeColumn = columnIndex(*table, "Type");
  const std::size_t fieldColumn = columnIndex(*table, "Field");
  std::vector<std::string> documented;
  std::size_t end = 0;
  for (const auto& row : table->rows) {
    // A fatal assertion returns from this helper only; the calling test goes on to its next table.
    ASSERT_GT(row.size(), fieldColumn);
    SCOPED_TRACE("row at offset " + row[0]);
    const auto offset = numberIn(row[0]);
    const auto type = typeIn(row[typeColumn]);
    const std::string name = nameIn(row[fieldColumn]);
    // `end` is where the next row must start: a u16 at 0 moves it to 2, and a u32 there moves it
    // to 6. Once it reaches size the check stops, so rows for variable data may follow the fixed
    // part.
    if (offset && type && size && end < *size) {
      EXPECT_EQ(*offset, end) << "rows must follow each other without gap or overlap";
      end = *offset + type->first;
    }
    // Rows without a backticked name, such as padding, have already counted towards the tiling
    // above but have no field to be compared with.
    if (name.empty()) continue;
    documented.push_back(name);
    const FieldLayout* inCode = find(fields, name);
    if (inCode == nullptr) {
      ADD_FAILURE() << "`" << name << "` is documented but not a field of the layout";
      continue;
    }
    // Must be fatal, since the comparisons below dereference both optionals.
    ASSERT_TRUE(offset && type) << "`" << name << "` needs a fixed offset and type";
    EXPECT_EQ(*offset, inCode->offset) << name;
    EXPECT_EQ(type->first, inCode->width) << name;
    EXPECT_EQ(type->second, inCode->kind) << name;
  }
  if (size) {
    EXPECT_EQ(end, *size) << "the rows do not cover the whole layout";
  }
  // The other direction: the loop over the rows cannot notice a field that has no row.
  for (const FieldLayout& f : fields) {
    EXPECT_NE(std::find(documented.begin(), documented.end(), f.name), documented.end())
        << "`" << f.name << "` is not documented";
  }
}

using RecordHeader = layout::RecordHeader;

// Names are spelled as in the document. These lists are kept by hand: a field added to the layout
// and documented is reported as unknown until it is listed here too, and one missing from both
// goes unnoticed.
const std::vector<FieldLayout> kImportHeader = {
    field<layout::ImportHeader::BlockSize>("blockSize"),
    field<layout::ImportHeader::FirstRecordOffset>("firstRecordOffset"),
    field<layout::ImportHeader::DocumentConstant>("documentConstant"),
    field<layout::ImportHeader::RecordCount>("recordCount")};
const std::vector<FieldLayout> kExportHeader = {field<layout::ExportHeader::Version>("version"),
                                                field<layout::ExportHeader::SectionCount>("sectionCount"),
                                                field<layout::ExportHeader::SectionOffset>("sectionOffset"),
                                                field<layout::ExportHeader::EntryCount>("entryCount"),
                                                field<layout::ExportHeader::EntryOffset>("entryOffset")};
const std::vector<FieldLayout> kStyleTable = {field<layout::StyleTable::TableLength>("tableLength"),
                                              field<layout::StyleTable::BaseLength>("baseLength"),
                                              field<layout::StyleTable::ExtraLengthA>("extraLengthA"),
                                              field<layout::StyleTable::ExtraLengthB>("extraLengthB"),
                                              field<layout::StyleTable::StyleCount>("styleCount")};
// Generated from the .def file, so a field added there is expected in the document without a
// change here. Plain fields take offset and type from RecordHeader; byte arrays take offset and
// length from the macro's arguments.
const std::vector<FieldLayout> kRecordHeader = {
#define HOST_RECORD_FIELD(Name, name, type, offset) field<RecordHeader::Name>(#name),
#define HOST_RECORD_BYTES(Name, name, offset, length) byteArray(#name, offset, length),
#include "format/host_format.def"
};
const std::vector<FieldLayout> kAttributeEntry = {
    field<layout::AttributeEntry::Size>("size"), field<layout::AttributeEntry::Kind>("kind"),
    field<layout::AttributeEntry::Code>("code"), field<layout::AttributeEntry::ValueType>("valueType"),
    field<layout::AttributeEntry::Reserved>("reserved")};
const std::vector<FieldLayout> kTableCellBlock = {
#define HOST_CELL_FIELD(Name, name, type, offset) field<layout::TableCellBlock::Name>(#name),
#include "format/host_format.def"
};

TEST(HostFormatDocument, OffsetTablesMatchTheLayouts) {
  expectLayout("Import form header", kImportHeader, layout::ImportHeader::size);
  expectLayout("Export form header", kExportHeader, layout::ExportHeader::size);
  expectLayout("Named section", {field<layout::NamedSection::Tag>("tag")}, std::nullopt);
  expectLayout("Fixed-size entry", {field<layout::FixedEntry::VariableLength>("variableLength")},
               layout::FixedEntry::size);
  // The size given is the end of styleCount, so just the fixed head of the style table has to be
  // tiled, not what follows it.
  expectLayout("Style table header", kStyleTable, layout::StyleTable::StyleCount::end);
  expectLayout("Record header", kRecordHeader, RecordHeader::size);
  expectLayout("Attribute entry head", kAttributeEntry, layout::AttributeEntry::headSize);
  expectLayout("Table-cell block", kTableCellBlock, layout::TableCellBlock::size);
}

// The name's length varies, so it is not in the field list given to expectLayout; its offset is
// checked here. The test relies on the name being the table's second row.
TEST(HostFormatDocument, NamedSectionNameFollowsTheTag) {
  const Table* table = tableUnder("Named section", "Offset");
  ASSERT_NE(table, nullptr);
  ASSERT_GE(table->rows.size(), 2u);
  EXPECT_EQ(numberIn(table->rows[1][0]), layout::NamedSection::nameOffset);
}

// ---- Flag bits and codes --------------------------------------------------------------------

using host_format::NamedValue;

// The table's rows and the code's values name the same set of pairs; a row's name is the
// display text of the code's row.
void expectValues(const std::string& heading, const std::vector<NamedValue>& values) {
  SCOPED_TRACE(heading);
  const Table* table = tableUnder(heading, "Value");
  if (table == nullptr) return;
  const std::size_t nameColumn = columnIndex(*table, "Name");
  std::vector<std::string> documented;
  for (const auto& row : table->rows) {
    ASSERT_GT(row.size(), nameColumn);
    const std::string name = nameIn(row[nameColumn]);
    const auto value = numberIn(row[0]);
    // Each row must carry both a number and a name, because the value is dereferenced below and an
    // empty name could match nothing.
    ASSERT_TRUE(value && !name.empty()) << "row " << row[0] << " needs a number and a `name`";
    documented.push_back(name);
    bool known = false;
    // The loop does not stop at a match, so if the code has two rows with the same text, the
    // documented value must equal both.
    for (const NamedValue& v : values) {
      if (v.text != name) continue;
      known = true;
      EXPECT_EQ(*value, v.value) << name;
    }
    EXPECT_TRUE(known) << "`" << name << "` is documented but has no value in the code";
  }
  // Finds code values without a row. Neither direction looks at the order, so the document may
  // sort its rows freely.
  for (const NamedValue& v : values) {
    EXPECT_NE(std::find(documented.begin(), documented.end(), v.text), documented.end())
        << "`" << v.text << "` is not documented";
  }
}

// Each array has its own length in the pack N, and the fold appends them in argument order. This
// lets one document table, such as paragraphFlags, be held against several arrays of the code.
template <std::size_t... N>
std::vector<NamedValue> joined(const NamedValue (&... groups)[N]) {
  std::vector<NamedValue> all;
  (all.insert(all.end(), std::begin(groups), std::end(groups)), ...);
  return all;
}

TEST(HostFormatDocument, FlagAndCodeTablesMatchTheCode) {
  expectValues("attributeFlags", joined(host_format::kAttributeFlags));
  expectValues("paragraphAttributeFlags", joined(host_format::kParagraphAttributeFlags));
  expectValues("paragraphFlags", joined(host_format::kAlignments, host_format::kParagraphFlags));
  expectValues("borderFlags", joined(host_format::kBorderFlags));
  expectValues("listType", joined(host_format::kListTypes));
  expectValues("bulletChar", joined(host_format::kBulletChars));
  expectValues("Attribute kinds", joined(host_format::kEntryKinds));
  expectValues("Keyword codes", joined(host_format::kKeywordCodes));
}

// The Flag column of the table-cell block: each field's bit, named by the field.
TEST(HostFormatDocument, TableCellFlagsMatchTheCode) {
  const Table* table = tableUnder("Table-cell block", "Offset");
  ASSERT_NE(table, nullptr);
  const std::size_t fieldColumn = columnIndex(*table, "Field");
  const std::size_t flagColumn = columnIndex(*table, "Flag");
  std::vector<NamedValue> documented;
  for (const auto& row : table->rows) {
    const std::string name = nameIn(row[fieldColumn]);
    // Only the part before the first space is read; without a space, find gives npos and substr
    // takes the whole cell. A cell that does not start with a number marks a field without a flag,
    // and its row is skipped.
    if (const auto flag = numberIn(row[flagColumn].substr(0, row[flagColumn].find(' ')))) {
      SCOPED_TRACE(name);
      const NamedValue* bit = nullptr;
      for (const NamedValue& v : host_format::kCellFlags)
        if (v.text == name) bit = &v;
      ASSERT_NE(bit, nullptr) << "no flag of that name in the code";
      EXPECT_EQ(*flag, bit->value);
      documented.push_back(*bit);
    }
  }
  // Every row collected above matched a flag of the code, so a lower count means that a flag has
  // no row.
  EXPECT_EQ(documented.size(), std::size(host_format::kCellFlags));
}

TEST(HostFormatDocument, EntryShapesMatchTheCode) {
  const Table* table = tableUnder("Attribute entry head", "Shape");
  ASSERT_NE(table, nullptr);
  const std::size_t sizeColumn = columnIndex(*table, "`size`");
  const std::size_t typeColumn = columnIndex(*table, "`valueType`");
  ASSERT_EQ(table->rows.size(), 3u);
  // Matched to the rows by position: keyword, numeric, table display. The text of the Shape column
  // appears only in the failure trace, so reordering the rows means reordering both arrays.
  const std::uint32_t sizes[] = {layout::AttributeEntry::kKeywordSize, layout::AttributeEntry::kNumericSize,
                                 layout::AttributeEntry::kTableDisplaySize};
  const std::uint32_t valueTypes[] = {0, layout::AttributeEntry::kNumericValueType, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(table->rows[i][0]);
    EXPECT_EQ(numberIn(table->rows[i][sizeColumn]), sizes[i]);
    EXPECT_EQ(numberIn(table->rows[i][typeColumn]), valueTypes[i]);
  }
  // Ties the constant to its parts: a table-display entry is the common head followed by one whole
  // table-cell block.
  EXPECT_EQ(layout::AttributeEntry::kTableDisplaySize,
            layout::AttributeEntry::headSize + layout::TableCellBlock::size);
}

// ---- The worked example -------------------------------------------------------------------

// "a–b" (an en dash between two byte offsets).
std::optional<std::pair<std::size_t, std::size_t>> rangeIn(const std::string& cell) {
  // The en dash is three bytes in UTF-8, hence dash.size() rather than 1 below. In "4–7" it is
  // found at 1 and the second number starts at 4, giving {4, 7}. A plain hyphen or a single offset
  // is refused, so one byte is written "4–4".
  const std::string dash = "\xE2\x80\x93";
  const auto at = cell.find(dash);
  if (at == std::string::npos) return std::nullopt;
  const auto first = numberIn(cell.substr(0, at));
  const auto last = numberIn(cell.substr(at + dash.size()));
  // Refusing a reversed range keeps the length that exampleDocument computes, last - first + 1,
  // from wrapping.
  if (!first || !last || *last < *first) return std::nullopt;
  return std::pair<std::size_t, std::size_t>{*first, *last};
}

// "e8 03 01" or "00 × 26" (one byte repeated).
std::optional<Bytes> hexIn(const std::string& cell) {
  std::istringstream in(cell);
  std::string token;
  Bytes bytes;
  while (in >> token) {
    if (token == "\xC3\x97") {  // ×
      std::size_t count = 0;
      if (bytes.empty() || !(in >> count) || count == 0) return std::nullopt;
      // The byte before the sign is already stored, so count - 1 copies are added: "00 × 26"
      // stores one and adds 25. This is also why a count of 0 is refused.
      bytes.insert(bytes.end(), count - 1, bytes.back());
      continue;
    }
    // Exactly two characters per byte: "e8" is read as "0xe8", 232. With "zz" the number ends
    // after the 0, the next character is no space, and numberIn refuses it.
    if (token.size() != 2) return std::nullopt;
    const auto value = numberIn("0x" + token);
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(*value));
  }
  return bytes;
}

// Turns the printable form in the document into the exported text. Only \r, \n and \t are decoded;
// any other backslash is copied as it stands. Real line ends of the block are dropped, so a break
// in the result comes from a written escape.
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == 'r' || text[i + 1] == 'n' || text[i + 1] == 't')) {
      out += text[i + 1] == 'r' ? '\r' : text[i + 1] == 'n' ? '\n' : '\t';
      ++i;
    } else if (text[i] != '\n') {  // the code block's own line end
      out += text[i];
    }
  }
  return out;
}

constexpr const char* kExampleHeading = "Worked example: the smallest export-form document";

using PartStarts = std::vector<std::pair<std::string, std::size_t>>;

// The bytes of the annotated table, checked on the way: the ranges follow each other, each
// Hex cell has as many bytes as its range, and each named field lies where its layout puts
// it within its part. `starts`, if given, receives where each part begins.
Bytes exampleDocument(PartStarts* starts = nullptr) {
  const Table* table = tableUnder(kExampleHeading, "Bytes");
  if (table == nullptr) return {};
  const std::size_t partColumn = columnIndex(*table, "Part");
  const std::size_t fieldColumn = columnIndex(*table, "Field");
  const std::size_t hexColumn = columnIndex(*table, "Hex");
  const std::vector<std::pair<std::string, const std::vector<FieldLayout>*>> parts = {
      {"header", &kExportHeader}, {"style table", &kStyleTable}, {"record", &kRecordHeader}};
  std::vector<std::pair<std::string, std::size_t>> partStarts;
  Bytes document;
  for (const auto& row : table->rows) {
    SCOPED_TRACE(row[0]);
    const auto range = rangeIn(row[0]);
    const auto hex = hexIn(row[hexColumn]);
    if (!range || !hex) {
      ADD_FAILURE() << "the Bytes or Hex cell does not read";
      return {};
    }
    EXPECT_EQ(range->first, document.size()) << "the ranges must follow each other";
    EXPECT_EQ(hex->size(), range->second - range->first + 1) << "Hex does not fill the range";
    const std::string& part = row[partColumn];
    if (partStarts.empty() || partStarts.back().first != part) partStarts.emplace_back(part, range->first);
    const std::string name = nameIn(row[fieldColumn]);
    const std::size_t offsetInPart = range->first - partStarts.back().second;
    for (const auto& [partName, fields] : parts) {
      if (partName != part || name.empty()) continue;
      if (name == "styleName") {
        EXPECT_EQ(offsetInPart, RecordHeader::nameOffset);
      } else if (const FieldLayout* inCode = find(*fields, name)) {
        EXPECT_EQ(offsetInPart, inCode->offset) << name;
        EXPECT_EQ(hex->size(), inCode->width) << name;
      } else {
        ADD_FAILURE() << "`" << name << "` is not a field of the " << part;
      }
    }
    document.insert(document.end(), hex->begin(), hex->end());
  }
  if (starts != nullptr) *starts = partStarts;
  return document;
}

TEST(HostFormatDocument, WorkedExampleExportsToTheTextShown) {
  const Bytes document = exampleDocument();
  ASSERT_FALSE(document.empty());
  std::string expected;
  for (const CodeBlock& block : hostFormatDocument().codeBlocks)
    if (block.heading == kExampleHeading && block.language == "css") expected = unescaped(block.text);
  ASSERT_FALSE(expected.empty()) << "no css block under the worked example";

  GlobalBlock block(document);
  platform::GlobalHandle text = nullptr;
  std::uint32_t byteCount = 0;
  ASSERT_EQ(QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, &byteCount), FILTER_OK);
  const Bytes bytes = testing::globalBlockContents(text);
  // Freed as soon as the contents are copied, before the assertions that could leave the test
  // early.
  platform::globalFree(text);
  // The block is one byte longer than the reported count; that last byte is left out of the
  // comparison below.
  ASSERT_EQ(bytes.size(), byteCount + 1u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), expected);
}

// The document warns that the import form passed straight to the export fails: with 10
// once the block is 1401 bytes or more (its blockSize reads as the version), else with 1.
TEST(HostFormatDocument, ImportFormPassedToTheExportIsRefused) {
  struct Case {
    int rules;
    FilterError code;
  };
  // One rule keeps the imported block below 1401 bytes, six take it to that size or beyond, so the
  // two cases fall on either side of the limit.
  for (const Case c : {Case{1, FILTER_BAD_INPUT}, Case{6, FILTER_VERSION_TOO_NEW}}) {
    SCOPED_TRACE(c.rules);
    std::string css;
    // The index gives each rule its own selector, p0, p1 and so on, so the block grows with the
    // number of rules.
    for (int i = 0; i < c.rules; ++i) {
      css += 'p';
      css += std::to_string(i);
      css += " { color: red }\n";
    }
    platform::GlobalHandle imported = nullptr;
    ASSERT_EQ(QZ_Import(nullptr, nullptr, css.c_str(), &imported, nullptr, nullptr), FILTER_OK);
    platform::GlobalHandle text = nullptr;
    EXPECT_EQ(QZ_Export(imported, INVALID_HANDLE_VALUE, &text, nullptr, nullptr), c.code);
    // A refused export leaves the handle null, so the imported block is the only one to free.
    EXPECT_EQ(text, nullptr);
    platform::globalFree(imported);
  }
}

// ---- What each direction does with each field ---------------------------------------------

const std::vector<FieldLayout> kSectionFields = {field<layout::NamedSection::Tag>("tag")};

const FieldLayout* recordField(const std::string& name) { return find(kRecordHeader, name); }

// Every backticked piece of a cell ("`a: b;` `c: d;`").
std::vector<std::string> quotedIn(const std::string& cell) {
  std::vector<std::string> pieces;
  for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    pieces.push_back(cell.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return pieces;
}

// A value cell: a number (negative ones too) or a "quoted" text.
struct FieldValue {
  std::optional<std::int64_t> number;
  std::optional<std::string> text;
};

std::optional<FieldValue> valueIn(const std::string& cell) {
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
    return FieldValue{std::nullopt, cell.substr(1, cell.size() - 2)};
  const bool negative = !cell.empty() && cell[0] == '-';
  const auto magnitude = numberIn(negative ? cell.substr(1) : cell);
  if (!magnitude) return std::nullopt;
  return FieldValue{negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude}, std::nullopt};
}

// Writes `value` into the field of a layout at `base`: a number little-endian in the field's
// width; a text byte by byte into faceName, unit by unit into faceNameWide, zero-padded.
void put(Bytes& bytes, std::size_t base, const FieldLayout& f, const FieldValue& value) {
  ASSERT_LE(base + f.offset + f.width, bytes.size()) << f.name;
  unsigned char* at = bytes.data() + base + f.offset;
  if (value.text) {
    ASSERT_EQ(f.kind, Kind::Array) << f.name << " takes a number";
    std::fill(at, at + f.width, 0);
    const std::size_t unit = f.name == "faceNameWide" ? 2 : 1;
    for (std::size_t i = 0; i < value.text->size() && (i + 1) * unit <= f.width; ++i)
      at[i * unit] = static_cast<unsigned char>((*value.text)[i]);
    return;
  }
  ASSERT_NE(f.kind, Kind::Array) << f.name << " takes a text";
  const auto number = static_cast<std::uint64_t>(*value.number);
  for (std::size_t i = 0; i < f.width; ++i) at[i] = static_cast<unsigned char>(number >> (8 * i));
}

// The field as a number (sign-extended where it is signed) or, for a byte array, its text up
// to the first zero unit.
FieldValue get(const Bytes& bytes, std::size_t base, const FieldLayout& f) {
  const unsigned char* at = bytes.data() + base + f.offset;
  if (f.kind == Kind::Array) {
    const std::size_t unit = f.name == "faceNameWide" ? 2 : 1;
    std::string text;
    for (std::size_t i = 0; (i + 1) * unit <= f.width && at[i * unit] != 0; ++i)
      text += static_cast<char>(at[i * unit]);
    return {std::nullopt, text};
  }
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < f.width; ++i) number |= std::uint64_t{at[i]} << (8 * i);
  if (f.kind == Kind::Signed && (number >> (8 * f.width - 1)) != 0)
    number |= ~std::uint64_t{0} << (8 * f.width);
  return {static_cast<std::int64_t>(number), std::nullopt};
}

bool operator==(const FieldValue& a, const FieldValue& b) { return a.number == b.number && a.text == b.text; }
std::ostream& operator<<(std::ostream& out, const FieldValue& v) {
  if (v.text) return out << '"' << *v.text << '"';
  return out << (v.number ? std::to_string(*v.number) : "nothing");
}

// ---- The import ------------------------------------------------------------------------------

// The first record of the import of `css`, from its header on.
Bytes importedRecord(const std::string& css) {
  platform::GlobalHandle imported = nullptr;
  if (QZ_Import(nullptr, nullptr, css.c_str(), &imported, nullptr, nullptr) != FILTER_OK) {
    ADD_FAILURE() << "the import of " << css << " failed";
    return {};
  }
  Bytes block = testing::globalBlockContents(imported);
  platform::globalFree(imported);
  return Bytes(block.begin() + layout::kFirstRecordOffset, block.end());
}

// A flag cell: "`attributeFlags` 0x02", or "none".
struct FlagBit {
  const FieldLayout* word = nullptr;
  std::uint32_t bit = 0;
};

std::optional<FlagBit> flagIn(const std::string& cell) {
  if (cell == "none") return FlagBit{};
  const std::string word = nameIn(cell);
  const auto bit = numberIn(trim(cell.substr(std::min(cell.size(), word.size() + 2))));
  if ((word != "attributeFlags" && word != "paragraphAttributeFlags") || !bit) return std::nullopt;
  return FlagBit{recordField(word), *bit};
}

bool flagSet(const Bytes& record, const FlagBit& flag) {
  return (static_cast<std::uint64_t>(*get(record, 0, *flag.word).number) & flag.bit) != 0;
}

const layout::FlaggedField* flaggedFieldAt(std::size_t offset) {
  for (const layout::FlaggedField& flagged : layout::kFlaggedFields)
    if (flagged.offset == offset) return &flagged;
  return nullptr;
}

// The header fields that are the record's structure rather than a style's values.
const std::vector<std::string> kStructuralFields = {
    "recordSize", "styleKind", "parentIndex", "nameLength", "attributeFlags", "paragraphAttributeFlags"};

// Each row: `p { DECLARATION }` writes the Written value with the Flag bit set, and a style
// that sets nothing holds the Not set value with the bit clear; the flag and that value are
// the field's row of the layout's flagged fields. Every value field has a row.
TEST(HostFormatDocument, ImportTableMatchesWhatTheImportWrites) {
  const Table* table = tableUnder("What the import writes", "Field");
  ASSERT_NE(table, nullptr);
  const std::size_t flagColumn = columnIndex(*table, "Flag"),
                    declarationColumn = columnIndex(*table, "Declaration");
  const std::size_t writtenColumn = columnIndex(*table, "Written"),
                    notSetColumn = columnIndex(*table, "Not set");
  const Bytes nothingSet = importedRecord("p { widows: 1; orphans: 1 }");
  ASSERT_FALSE(nothingSet.empty());
  std::vector<std::string> documented;
  for (const auto& row : table->rows) {
    const std::string name = nameIn(row[0]);
    SCOPED_TRACE(name);
    documented.push_back(name);
    const FieldLayout* f = recordField(name);
    ASSERT_NE(f, nullptr) << "not a field of the record header";
    const auto flag = flagIn(row[flagColumn]);
    ASSERT_TRUE(flag) << "the Flag cell does not read";
    // The flag and the value the import leaves are those of the field's row in the layout.
    const layout::FlaggedField* flagged = flaggedFieldAt(f->offset);
    ASSERT_EQ(flagged != nullptr, flag->word != nullptr) << "the layout has a flag row for it, or none";
    if (flagged != nullptr) {
      EXPECT_EQ(flagged->flagWordOffset, flag->word->offset);
      EXPECT_EQ(flagged->bit, flag->bit);
      if (const auto notSet = valueIn(row[notSetColumn]); notSet && notSet->number) {
        EXPECT_EQ(static_cast<std::uint32_t>(*notSet->number), flagged->importLeaves);
      }
    }
    if (const auto notSet = valueIn(row[notSetColumn])) {
      EXPECT_EQ(get(nothingSet, 0, *f), *notSet);
      if (flag->word != nullptr) {
        EXPECT_FALSE(flagSet(nothingSet, *flag));
      }
    }
    const std::string declaration = nameIn(row[declarationColumn]);
    if (declaration.empty()) {
      EXPECT_EQ(flag->word, nullptr) << "a field with a flag needs a declaration that sets it";
      continue;
    }
    SCOPED_TRACE(declaration);
    const Bytes record = importedRecord("p { " + declaration + " }");
    ASSERT_FALSE(record.empty());
    const auto written = valueIn(row[writtenColumn]);
    ASSERT_TRUE(written) << "the Written cell does not read";
    EXPECT_EQ(get(record, 0, *f), *written);
    if (flag->word != nullptr) {
      EXPECT_TRUE(flagSet(record, *flag));
    }
  }
  for (const FieldLayout& f : kRecordHeader) {
    const bool structural = std::count(kStructuralFields.begin(), kStructuralFields.end(), f.name) != 0;
    EXPECT_NE(std::count(documented.begin(), documented.end(), f.name) != 0, structural)
        << "`" << f.name << (structural ? "` has a row but is the record's structure" : "` has no row");
  }
}

// Each display value of the kind table gives its style kind, and a table-like one the
// 52-byte display entry.
TEST(HostFormatDocument, KindTableMatchesTheImport) {
  const Table* table = tableUnder("How the import chooses a style's kind", "`display`");
  ASSERT_NE(table, nullptr);
  const std::size_t kindColumn = columnIndex(*table, "`styleKind`"),
                    recordColumn = columnIndex(*table, "Record");
  const FieldLayout* styleKind = recordField("styleKind");
  const FieldLayout* nameLength = recordField("nameLength");
  std::size_t values = 0;
  for (const auto& row : table->rows) {
    const auto kind = numberIn(row[kindColumn].substr(0, row[kindColumn].find(',')));
    ASSERT_TRUE(kind) << row[kindColumn];
    for (const std::string& display : quotedIn(row[0])) {
      SCOPED_TRACE(display);
      ++values;
      const Bytes record = importedRecord("p { display: " + display + " }");
      ASSERT_FALSE(record.empty());
      EXPECT_EQ(get(record, 0, *styleKind).number, std::int64_t{*kind});
      const std::size_t entry =
          RecordHeader::size + static_cast<std::size_t>(*get(record, 0, *nameLength).number);
      ASSERT_GE(record.size(), entry + 4);
      const std::uint32_t entrySize = *ByteView(record.data(), record.size()).readAt<std::uint32_t>(entry);
      const bool tableLike = row[recordColumn].rfind("table-like", 0) == 0;
      EXPECT_EQ(entrySize,
                tableLike ? layout::AttributeEntry::kTableDisplaySize : layout::AttributeEntry::kKeywordSize);
    }
  }
  EXPECT_EQ(values, 15u) << "every display keyword the reader keeps has its row";
}

// ---- The export ------------------------------------------------------------------------------

using Assignments = std::vector<std::pair<const FieldLayout*, FieldValue>>;

// The assignments of a cell: "3, `firstLineIndent` -360" gives `first` 3 and then each
// "`field` value" piece, a field of `fields`; without `first` every piece names its field.
Assignments assignmentsIn(const std::string& cell, const FieldLayout* first,
                          const std::vector<FieldLayout>& fields = kRecordHeader) {
  Assignments assignments;
  for (std::size_t start = 0; start < cell.size();) {
    const std::size_t comma = std::min(cell.find(", ", start), cell.size());
    const std::string piece = cell.substr(start, comma - start);
    const bool unnamed = start == 0 && first != nullptr;
    const std::string name = unnamed ? std::string() : nameIn(piece);
    const FieldLayout* f = unnamed ? first : find(fields, name);
    const auto value = valueIn(unnamed ? piece : trim(piece.substr(std::min(piece.size(), name.size() + 2))));
    if (f == nullptr || !value) {
      ADD_FAILURE() << "the value \"" << piece << "\" does not read";
      return {};
    }
    assignments.emplace_back(f, *value);
    start = comma + 2;
  }
  return assignments;
}

// The declarations of the last rule for a record named "x" that an export-form document of
// these records gives, each as written ("margin-left: 6pt;"); nothing when it gives none.
std::vector<std::string> declarationsOf(const std::vector<testing::StyleRecord>& records) {
  testing::HostDocumentBuilder builder;
  for (const auto& record : records) builder.record(record);
  GlobalBlock block(builder.build().bytes);
  platform::GlobalHandle text = nullptr;
  std::uint32_t byteCount = 0;
  if (QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, &byteCount) != FILTER_OK) {
    ADD_FAILURE() << "the export failed";
    return {};
  }
  const Bytes bytes = testing::globalBlockContents(text);
  platform::globalFree(text);
  const std::string css = "\r\n" + std::string(bytes.begin(), bytes.begin() + byteCount);
  std::vector<std::string> declarations;
  const std::size_t rule = css.rfind("\r\nx {\r\n");
  if (rule == std::string::npos) return declarations;
  std::istringstream lines(css.substr(rule + 7));
  for (std::string line; std::getline(lines, line) && line.rfind('\t', 0) == 0;)
    declarations.push_back(line.substr(1, line.size() - 2));  // without the tab and the CR
  return declarations;
}

// A record of that kind and name with these attribute flags and each assignment made in its
// header.
testing::StyleRecord recordWith(bool paragraph, const Assignments& fields, std::uint32_t attributeFlags,
                                std::u16string_view name = u"x") {
  testing::StyleRecord record =
      paragraph ? testing::StyleRecord::paragraph(name) : testing::StyleRecord::character(name);
  record.set<RecordHeader::AttributeFlags>(attributeFlags);
  Bytes header(record.header(), record.header() + RecordHeader::size);
  for (const auto& [f, value] : fields) put(header, 0, *f, value);
  std::copy(header.begin(), header.end(), record.header());
  return record;
}

const NamedValue* attributeFlagOf(const std::string& field) {
  for (const NamedValue& v : host_format::kAttributeFlags)
    if (v.text == field) return &v;
  return nullptr;
}

std::vector<std::string> sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// The declarations of `extra` in place of those of the same properties in `base`.
std::vector<std::string> replaced(std::vector<std::string> base, const std::vector<std::string>& extra) {
  const auto property = [](const std::string& d) { return d.substr(0, d.find(':')); };
  for (const std::string& d : extra)
    base.erase(std::remove_if(base.begin(), base.end(),
                              [&](const std::string& b) { return property(b) == property(d); }),
               base.end());
  base.insert(base.end(), extra.begin(), extra.end());
  return base;
}

// The paragraph style that sets nothing gives the declarations of the code block; each row's
// field and value give the Paragraph style declarations in place of or besides those, and a
// character style with only that field's bit set gives the Character style ones ("never": the
// same rule as without the field).
TEST(HostFormatDocument, ExportTableMatchesWhatTheExportWrites) {
  constexpr const char* kHeading = "What the export writes";
  std::vector<std::string> baseline;
  for (const CodeBlock& block : hostFormatDocument().codeBlocks) {
    if (block.heading != kHeading) continue;
    std::istringstream pieces(block.text);
    for (std::string piece; std::getline(pieces, piece, ';');)
      if (!trim(piece).empty() && trim(piece) != "\n")
        baseline.push_back(trim(piece.substr(piece.find_first_not_of(" \n"))) + ";");
  }
  ASSERT_FALSE(baseline.empty()) << "no code block of the baseline declarations";
  EXPECT_EQ(declarationsOf({recordWith(true, {}, 0)}), baseline);

  const Table* table = tableUnder(kHeading, "Field");
  ASSERT_NE(table, nullptr);
  const std::size_t valueColumn = columnIndex(*table, "Value");
  const std::size_t paragraphColumn = columnIndex(*table, "Paragraph style");
  const std::size_t characterColumn = columnIndex(*table, "Character style");
  const std::pair<const FieldLayout*, FieldValue> redText = {recordField("textColour"),
                                                             FieldValue{0xFF, std::nullopt}};
  for (const auto& row : table->rows) {
    const std::string name = nameIn(row[0]);
    SCOPED_TRACE(name + " " + row[valueColumn]);
    const FieldLayout* f = recordField(name);
    ASSERT_NE(f, nullptr) << "not a field of the record header";
    const auto fields = assignmentsIn(row[valueColumn], f);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(sorted(declarationsOf({recordWith(true, fields, 0)})),
              sorted(replaced(baseline, quotedIn(row[paragraphColumn]))));

    if (row[characterColumn] == "never") {
      auto withField = fields;
      withField.push_back(redText);
      EXPECT_EQ(declarationsOf({recordWith(false, withField, layout::attribute::kTextColour)}),
                declarationsOf({recordWith(false, {redText}, layout::attribute::kTextColour)}));
      continue;
    }
    const NamedValue* bit = attributeFlagOf(name);
    ASSERT_NE(bit, nullptr) << "a character field needs its attributeFlags bit";
    EXPECT_EQ(declarationsOf({recordWith(false, fields, bit->value)}), quotedIn(row[characterColumn]));
  }
}

// ---- The reduction and the checks ---------------------------------------------------------------

// The host format's rows of the fields the export's reduction resets: the field, the value it
// is reset to, and the attributeFlags bit cleared with it (0: none).
struct ReducedRow {
  std::size_t offset;
  std::uint32_t reducedTo;
  std::uint32_t attributeBit;
};
const ReducedRow kReducedRows[] = {
#define HOST_FLAGGED_FIELD(Field, FlagWord, Bit, notSet, importLeaves, reducedTo)                          \
  {RecordHeader::Field::offset, reducedTo,                                                                 \
   RecordHeader::FlagWord::offset == RecordHeader::AttributeFlags::offset ? layout::FlagWord##_bit::k##Bit \
                                                                          : 0},
#define HOST_UNFLAGGED_FIELD(Field, reducedTo) {RecordHeader::Field::offset, reducedTo, 0},
#include "format/host_format.def"
};

const ReducedRow* reducedRowAt(std::size_t offset) {
  for (const ReducedRow& row : kReducedRows)
    if (row.offset == offset) return &row;
  return nullptr;
}

// A record based on one whose field equals its own exports as the record with the field at
// the Reset to value and the flag cleared. Character fields are tried in a character style,
// whose rule depends on the flag; the others in a paragraph style. Reset to and Flag cleared
// are those of the field's row in the host format (the face, compared as text, has none).
TEST(HostFormatDocument, ReductionTableMatchesTheExport) {
  const Table* table = tableUnder("Based-on styles", "Field");
  ASSERT_NE(table, nullptr);
  const std::size_t exampleColumn = columnIndex(*table, "Example"),
                    shownColumn = columnIndex(*table, "Shown with");
  const std::size_t resetColumn = columnIndex(*table, "Reset to"),
                    flagColumn = columnIndex(*table, "Flag cleared");
  for (const auto& row : table->rows) {
    const std::string name = nameIn(row[0]);
    SCOPED_TRACE(name);
    const FieldLayout* f = recordField(name);
    ASSERT_NE(f, nullptr) << "not a field of the record header";
    const auto example = valueIn(row[exampleColumn]);
    const auto reset = valueIn(row[resetColumn]);
    ASSERT_TRUE(example && reset);
    const auto flag = numberIn(row[flagColumn]);
    const bool paragraph = !flag;
    if (flag) {
      const NamedValue* bit = attributeFlagOf(name);
      ASSERT_NE(bit, nullptr);
      EXPECT_EQ(*flag, bit->value);
    }
    if (name != "faceName") {
      const ReducedRow* rowOfField = reducedRowAt(f->offset);
      ASSERT_NE(rowOfField, nullptr) << "the host format has no reduced row for it";
      EXPECT_EQ(static_cast<std::uint32_t>(reset->number.value_or(-1)), rowOfField->reducedTo);
      EXPECT_EQ(flag.value_or(0), rowOfField->attributeBit);
    }
    const std::uint32_t flags = flag.value_or(0);
    const Assignments shownWith = assignmentsIn(row[shownColumn], nullptr);
    Assignments own = shownWith, afterReset = shownWith;
    own.emplace_back(f, *example);
    afterReset.emplace_back(f, *reset);

    const testing::StyleRecord first = testing::StyleRecord::paragraph(u"first");
    const testing::StyleRecord base = recordWith(paragraph, {{f, *example}}, flags, u"base");
    testing::StyleRecord reduced = recordWith(paragraph, own, flags);
    const std::vector<std::string> asItStands = declarationsOf({first, base, reduced});
    reduced.set<RecordHeader::ParentIndex>(2);
    EXPECT_EQ(declarationsOf({first, base, reduced}), declarationsOf({recordWith(paragraph, afterReset, 0)}));
    EXPECT_NE(declarationsOf({first, base, reduced}), asItStands)
        << "the example value must show in the rule";
  }
}

// Each change to the worked example gives the result shown.
TEST(HostFormatDocument, ExportChecksMatchTheExamples) {
  PartStarts starts;
  const Bytes example = exampleDocument(&starts);
  ASSERT_FALSE(example.empty());
  // The fields of the example's parts, at their offsets in the whole document.
  const std::map<std::string, const std::vector<FieldLayout>*> fieldsOf = {{"header", &kExportHeader},
                                                                           {"section", &kSectionFields},
                                                                           {"style table", &kStyleTable},
                                                                           {"record", &kRecordHeader}};
  std::vector<FieldLayout> fields;
  for (const auto& [part, partStart] : starts) {
    const auto inPart = fieldsOf.find(part);
    if (inPart == fieldsOf.end()) continue;
    for (FieldLayout f : *inPart->second) {
      f.offset += partStart;
      fields.push_back(f);
    }
  }
  const Table* table = tableUnder("What the export checks", "Change");
  ASSERT_NE(table, nullptr);
  const std::size_t resultColumn = columnIndex(*table, "Result");
  for (const auto& row : table->rows) {
    SCOPED_TRACE(row[0]);
    Bytes document = example;
    const Assignments changes = assignmentsIn(row[0], nullptr, fields);
    ASSERT_FALSE(changes.empty());
    for (const auto& [f, value] : changes) put(document, 0, *f, value);
    const auto result = numberIn(row[resultColumn]);
    ASSERT_TRUE(result);
    GlobalBlock block(document);
    platform::GlobalHandle text = nullptr;
    EXPECT_EQ(QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, nullptr), *result);
    if (*result == FILTER_OK) platform::globalFree(text);
  }
}

}  // namespace
}  // namespace cssfilter
