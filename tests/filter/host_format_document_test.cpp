// docs/host-format.md, the host developers' description of the style document, held to the
// layouts the filter uses: every offset table and every table of flag bits and codes must
// name the same fields at the same offsets with the same types and values, and the worked
// example must export to the text the document shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};
struct CodeBlock {
  std::string heading;
  std::string language;
  std::string text;
};
struct Markdown {
  std::vector<Table> tables;
  std::vector<CodeBlock> codeBlocks;
};

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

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

Markdown parseMarkdown(const std::string& text) {
  Markdown doc;
  std::istringstream in(text);
  std::string line, heading;
  CodeBlock* code = nullptr;
  Table* table = nullptr;
  while (std::getline(in, line)) {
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
      heading = trim(line.substr(line.find_first_not_of('#')));
      table = nullptr;
    } else if (line.rfind("|", 0) == 0) {
      if (table == nullptr) {
        doc.tables.push_back({heading, cellsOf(line), {}});
        table = &doc.tables.back();
      } else if (line.rfind("|---", 0) != 0) {
        table->rows.push_back(cellsOf(line));
      }
    } else {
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
// there is none.
const Table* tableUnder(const std::string& heading, const std::string& firstColumn) {
  for (const Table& table : hostFormatDocument().tables)
    if (table.heading == heading && !table.columns.empty() && table.columns[0] == firstColumn) return &table;
  ADD_FAILURE() << "no table starting with column \"" << firstColumn << "\" under \"" << heading << "\"";
  return nullptr;
}

std::size_t columnIndex(const Table& table, const std::string& name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (table.columns[i] == name) return i;
  ADD_FAILURE() << "table under \"" << table.heading << "\" has no column \"" << name << "\"";
  return 0;
}

// The first backticked word of a cell, or nothing when the cell does not start with one.
std::string nameIn(const std::string& cell) {
  if (cell.size() < 2 || cell[0] != '`') return {};
  const auto close = cell.find('`', 1);
  return close == std::string::npos ? std::string() : cell.substr(1, close - 1);
}

std::optional<std::uint32_t> numberIn(const std::string& cell) {
  std::size_t used = 0;
  try {
    const unsigned long value = std::stoul(cell, &used, 0);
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
  std::size_t offset;
  std::size_t width;
  Kind kind;
};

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
    ASSERT_GT(row.size(), fieldColumn);
    SCOPED_TRACE("row at offset " + row[0]);
    const auto offset = numberIn(row[0]);
    const auto type = typeIn(row[typeColumn]);
    const std::string name = nameIn(row[fieldColumn]);
    if (offset && type && size && end < *size) {
      EXPECT_EQ(*offset, end) << "rows must follow each other without gap or overlap";
      end = *offset + type->first;
    }
    if (name.empty()) continue;
    documented.push_back(name);
    const FieldLayout* inCode = find(fields, name);
    if (inCode == nullptr) {
      ADD_FAILURE() << "`" << name << "` is documented but not a field of the layout";
      continue;
    }
    ASSERT_TRUE(offset && type) << "`" << name << "` needs a fixed offset and type";
    EXPECT_EQ(*offset, inCode->offset) << name;
    EXPECT_EQ(type->first, inCode->width) << name;
    EXPECT_EQ(type->second, inCode->kind) << name;
  }
  if (size) {
    EXPECT_EQ(end, *size) << "the rows do not cover the whole layout";
  }
  for (const FieldLayout& f : fields) {
    EXPECT_NE(std::find(documented.begin(), documented.end(), f.name), documented.end())
        << "`" << f.name << "` is not documented";
  }
}

using RecordHeader = layout::RecordHeader;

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
  expectLayout("Style table header", kStyleTable, layout::StyleTable::StyleCount::end);
  expectLayout("Record header", kRecordHeader, RecordHeader::size);
  expectLayout("Attribute entry head", kAttributeEntry, layout::AttributeEntry::headSize);
  expectLayout("Table-cell block", kTableCellBlock, layout::TableCellBlock::size);
}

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
    ASSERT_TRUE(value && !name.empty()) << "row " << row[0] << " needs a number and a `name`";
    documented.push_back(name);
    bool known = false;
    for (const NamedValue& v : values) {
      if (v.text != name) continue;
      known = true;
      EXPECT_EQ(*value, v.value) << name;
    }
    EXPECT_TRUE(known) << "`" << name << "` is documented but has no value in the code";
  }
  for (const NamedValue& v : values) {
    EXPECT_NE(std::find(documented.begin(), documented.end(), v.text), documented.end())
        << "`" << v.text << "` is not documented";
  }
}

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
  EXPECT_EQ(documented.size(), std::size(host_format::kCellFlags));
}

TEST(HostFormatDocument, EntryShapesMatchTheCode) {
  const Table* table = tableUnder("Attribute entry head", "Shape");
  ASSERT_NE(table, nullptr);
  const std::size_t sizeColumn = columnIndex(*table, "`size`");
  const std::size_t typeColumn = columnIndex(*table, "`valueType`");
  ASSERT_EQ(table->rows.size(), 3u);
  const std::uint32_t sizes[] = {layout::AttributeEntry::kKeywordSize, layout::AttributeEntry::kNumericSize,
                                 layout::AttributeEntry::kTableDisplaySize};
  const std::uint32_t valueTypes[] = {0, layout::AttributeEntry::kNumericValueType, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(table->rows[i][0]);
    EXPECT_EQ(numberIn(table->rows[i][sizeColumn]), sizes[i]);
    EXPECT_EQ(numberIn(table->rows[i][typeColumn]), valueTypes[i]);
  }
  EXPECT_EQ(layout::AttributeEntry::kTableDisplaySize,
            layout::AttributeEntry::headSize + layout::TableCellBlock::size);
}

// ---- The worked example -------------------------------------------------------------------

// "a–b" (an en dash between two byte offsets).
std::optional<std::pair<std::size_t, std::size_t>> rangeIn(const std::string& cell) {
  const std::string dash = "\xE2\x80\x93";
  const auto at = cell.find(dash);
  if (at == std::string::npos) return std::nullopt;
  const auto first = numberIn(cell.substr(0, at));
  const auto last = numberIn(cell.substr(at + dash.size()));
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
      bytes.insert(bytes.end(), count - 1, bytes.back());
      continue;
    }
    if (token.size() != 2) return std::nullopt;
    const auto value = numberIn("0x" + token);
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(*value));
  }
  return bytes;
}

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

// The bytes of the annotated table, checked on the way: the ranges follow each other, each
// Hex cell has as many bytes as its range, and each named field lies where its layout puts
// it within its part.
Bytes exampleDocument() {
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
  platform::globalFree(text);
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
  for (const Case c : {Case{1, FILTER_BAD_INPUT}, Case{6, FILTER_VERSION_TOO_NEW}}) {
    SCOPED_TRACE(c.rules);
    std::string css;
    for (int i = 0; i < c.rules; ++i) {
      css += 'p';
      css += std::to_string(i);
      css += " { color: red }\n";
    }
    platform::GlobalHandle imported = nullptr;
    ASSERT_EQ(QZ_Import(nullptr, nullptr, css.c_str(), &imported, nullptr, nullptr), FILTER_OK);
    platform::GlobalHandle text = nullptr;
    EXPECT_EQ(QZ_Export(imported, INVALID_HANDLE_VALUE, &text, nullptr, nullptr), c.code);
    EXPECT_EQ(text, nullptr);
    platform::globalFree(imported);
  }
}

}  // namespace
}  // namespace cssfilter
