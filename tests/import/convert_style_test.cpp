// Style records: the display value decides the style kind, the display entry and whether
// the conversion goes on; cell properties make a style table-like; page-break entries; the
// order of the entries across the conversions. Mostly through QZ_Import; the converter is
// also run directly over merged styles, with the state an import reuses between them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "css/parser.h"
#include "format/layout.h"
#include "import/style_converter.h"
#include "platform/global_memory.h"
#include "support/import_document.h"
#include "support/sheet_description.h"

namespace cssfilter::testing {
namespace {

using Entry = ImportedEntry;
namespace kind = layout::entry_kind;
constexpr std::uint32_t kTwips = layout::AttributeEntry::kUnitTwips;
constexpr std::uint32_t kPercent = layout::AttributeEntry::kUnitPercent;

// The table-cell block and margin entry of a table-like style that declares nothing else.
const ImportedTableCell kDefaultCell{.flags = 0x300};
const Entry kNoMargin = Entry::numeric(kind::kMargin, kTwips, -1);

TEST(StyleRecords, DisplayValuesThatGoOn) {
  expectRecords({
      {"p { color: red }",
       [](ImportedRecord& r) {
         r.textColour = 0x0000FF;
         r.attributeFlags = 0x80;
       }},
      {"p { display: inline }",
       [](ImportedRecord& r) {
         r.styleKind = layout::kCharacterStyle;
         r.entries = {Entry::keyword(kind::kDisplay, 6)};
       }},
      {"p { display: block }", [](ImportedRecord& r) { r.entries = {Entry::keyword(kind::kDisplay, 7)}; }},
      {"p { display: list-item }",
       [](ImportedRecord& r) { r.entries = {Entry::keyword(kind::kDisplay, 23)}; }},
      // The reader keeps the capitals, the import compares exactly: no display at all.
      {"p { display: BLOCK }", [](ImportedRecord&) {}},
      // The reader drops inherit, so the style is one without display.
      {"p { display: inherit; color: red }",
       [](ImportedRecord& r) {
         r.textColour = 0x0000FF;
         r.attributeFlags = 0x80;
       }},
  });
}

TEST(StyleRecords, DisplayValuesThatStopAfterTheEntry) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"none", 21},
      {"run-in", 8},
      {"table-row-group", 13},
      {"table-header-group", 14},
      {"table-footer-group", 15},
      {"table-column-group", 17},
      {"table-column", 18},
      {"table-caption", 20},
  };
  for (const auto& [display, code] : cases) {
    SCOPED_TRACE(display);
    // Everything else of the style is left out: kind 0, numbering level 0, no flags.
    const ImportedRecord expected = sized({.name = u"p", .entries = {Entry::keyword(kind::kDisplay, code)}});
    const ImportedRecord actual = importRecord(std::string("p { display: ") + display +
                                               "; color: red; margin-left: 1in; page-break-before: always }");
    EXPECT_EQ(differences(expected, actual), "");
  }
}

TEST(StyleRecords, TableLikeDisplayValues) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"table", 11}, {"inline-table", 12}, {"table-row", 16}, {"table-cell", 19}};
  for (const auto& [display, code] : cases) {
    SCOPED_TRACE(display);
    ImportedRecord expected = paragraphStyle(u"p");
    expected.entries = {Entry::tableDisplay(code, kDefaultCell), kNoMargin};
    EXPECT_EQ(differences(sized(expected), importRecord(std::string("p { display: ") + display + " }")), "");
  }
}

TEST(StyleRecords, KeywordCellPropertiesMakeATableCell) {
  const auto cell = [](ImportedRecord& r) { r.entries = {Entry::tableDisplay(19, kDefaultCell), kNoMargin}; };
  expectRecords({
      {"p { border-top-style: solid }", cell},
      {"p { border-top-width: thin }", cell},  // thin is a keyword, and a width of 0
      {"p { vertical-align: top }", cell},
      // Lengths and colours are no keywords: ordinary paragraph styles.
      {"p { border-top-width: 2px }",
       [](ImportedRecord& r) {
         r.borderWidth = 30;
         r.borderFlags = 0x24;
         r.paragraphAttributeFlags |= 0x180;
       }},
      {"p { padding-left: 4pt }", [](ImportedRecord&) {}},
      {"p { border-top-color: #ff0000 }", [](ImportedRecord&) {}},
      {"p { border-left-color: red }", [](ImportedRecord&) {}},
  });
}

TEST(StyleRecords, RulesMergeInDocumentOrderLastDeclarationWinning) {
  expectRecords({
      // Later rules replace earlier values property by property; other rules' selectors
      // (h1, p.x, P) take no part; a rule naming p twice counts once.
      {"p { color: red; margin-left: 1in; font-weight: bold }\n"
       "h1, p.x, P { color: green; font-style: italic }\n"
       "p, p { color: blue; margin-left: 2pt }\n"
       "p { border-top-width: 1pt; border-top-width: 2pt }",
       [](ImportedRecord& r) {
         r.textColour = 0xFF0000;
         r.fontWeight = 700;
         r.attributeFlags = 0x84;
         r.leftIndent = 40;
         r.borderWidth = 40;
         r.borderFlags = 0x24;
         r.paragraphAttributeFlags |= 0x182;
         r.entries = {Entry::numeric(kind::kMarginLeft, layout::AttributeEntry::kUnitTwips, 40)};
       }},
      // The border, padding and margin sides read the same merge across rules: the left
      // border loses its line, the top padding stops converting, and the left margin,
      // changed by the second rule, is equal to the others again after the third.
      {"p { display: table-cell; border: 2pt solid; padding: 3pt; margin: 1pt }\n"
       "h1, p { border-left-style: none; padding-top: 1em; margin-left: 2pt }\n"
       "p { border-right-width: 1pt; border-bottom-style: double; margin-left: 1pt }",
       [](ImportedRecord& r) {
         r.leftIndent = r.rightIndent = r.spaceBefore = r.spaceAfter = 20;
         r.paragraphAttributeFlags |= 0x36;
         r.entries = {Entry::tableDisplay(19, {.borderTop = 40,
                                               .borderRight = 20,
                                               .borderBottom = 40,
                                               .paddingLeft = 60,
                                               .paddingRight = 60,
                                               .paddingBottom = 60,
                                               .flags = 0x3DE}),
                      Entry::numeric(kind::kMargin, kTwips, 20)};
       }},
  });
}

TEST(StyleRecords, PageBreakEntriesFollowTheOtherEntries) {
  expectRecords({
      {"p { page-break-before: always }",
       [](ImportedRecord& r) {
         r.paragraphFlags |= 0x10;
         r.entries = {Entry::keyword(kind::kPageBreakBefore, 35)};
       }},
      {"p { page-break-after: left; page-break-before: avoid }",
       [](ImportedRecord& r) {
         r.entries = {Entry::keyword(kind::kPageBreakBefore, 36), Entry::keyword(kind::kPageBreakAfter, 34)};
       }},
      {"p { page-break-after: avoid }",
       [](ImportedRecord& r) {
         r.paragraphFlags |= 0x08;
         r.entries = {Entry::keyword(kind::kPageBreakAfter, 36)};
       }},
      {"p { page-break-before: right; page-break-after: auto }",
       [](ImportedRecord& r) {
         r.entries = {Entry::keyword(kind::kPageBreakBefore, 33), Entry::keyword(kind::kPageBreakAfter, 37)};
       }},
      {"p { page-break-before: inherit; color: red }",
       [](ImportedRecord& r) {
         r.textColour = 0x0000FF;
         r.attributeFlags = 0x80;
       }},
  });
}

TEST(StyleRecords, EntriesComeInConversionOrder) {
  // Display, then the paragraph's margins, box entries, float and white-space, then the
  // character conversion's relative size, then the page breaks: whatever the order written.
  expectRecords(
      {{"p { page-break-after: always; font-size: 150%; white-space: pre; float: right; top: 1in;"
        " position: relative; height: 1in; width: 50%; margin-left: 1in; text-indent: 10%;"
        " display: list-item }",
        [](ImportedRecord& r) {
          r.leftIndent = 1440;
          r.paragraphAttributeFlags |= 0x2;
          r.entries = {Entry::keyword(kind::kDisplay, 23),
                       Entry::numeric(kind::kRelativeFirstLineIndent, kPercent, 10),
                       Entry::numeric(kind::kMarginLeft, kTwips, 1440),
                       Entry::numeric(kind::kWidth, kPercent, 50),
                       Entry::numeric(kind::kHeight, kTwips, 1440),
                       Entry::keyword(kind::kPosition, 29),
                       Entry::numeric(kind::kTop, kTwips, 1440),
                       Entry::keyword(kind::kFloat, 33),
                       Entry::keyword(kind::kWhiteSpace, 26),
                       Entry::numeric(kind::kRelativeFontSize, kPercent, 150),
                       Entry::keyword(kind::kPageBreakAfter, 35)};
        }}});
}

// The import-form document in `block`, which is freed.
ImportedDocument takeDocument(platform::GlobalHandle block) {
  std::vector<unsigned char> bytes(platform::globalSize(block));
  if (const void* data = platform::globalLock(block)) {
    std::memcpy(bytes.data(), data, bytes.size());
    platform::globalUnlock(block);
  }
  platform::globalFree(block);
  return readImportDocument(ByteView(bytes.data(), bytes.size()));
}

// The records of the styles of `css`, in style order, each converted by the converter with
// the merged style and the remembered values of the given ones; null: fresh ones for each.
std::vector<ImportedRecord> convertStyles(const std::string& css, flat::MatchedStyle* sharedStyle,
                                          ReadValues* sharedValues) {
  flat::Stylesheet sheet;
  EXPECT_EQ(parseStylesheet(css, sheet), 0);
  std::vector<ImportedRecord> records;
  for (flat::StyleId id = 0; id < sheet.styleCount(); ++id) {
    flat::MatchedStyle ownStyle;
    ReadValues ownValues;
    flat::MatchedStyle& matched = sharedStyle != nullptr ? *sharedStyle : ownStyle;
    ReadValues& values = sharedValues != nullptr ? *sharedValues : ownValues;
    sheet.matchedStyle(id, matched);
    RecordWriter writer;
    const std::u16string name(sheet.styleName(id).begin(), sheet.styleName(id).end());
    writer.beginRecord(name.c_str(), static_cast<std::uint32_t>(2 * (name.size() + 1)));
    StyleConverter(matched, writer, values).convert();
    writer.endRecord();
    const ImportedDocument doc = takeDocument(writer.finish());
    EXPECT_EQ(doc.problems, std::vector<std::string>{});
    if (doc.records.size() == 1) records.push_back(doc.records[0]);
  }
  return records;
}

// One style through StyleConverter and the writer, without the rest of the import.
TEST(StyleConverter, ConvertsOneMergedStyleIntoItsRecord) {
  flat::Stylesheet sheet;
  ASSERT_EQ(
      parseStylesheet("td { display: table-cell; padding-left: 6pt } td { vertical-align: bottom }", sheet),
      0);
  const auto style = testing::styleNamed(sheet, "td");
  ASSERT_TRUE(style.has_value());
  flat::MatchedStyle matched;
  sheet.matchedStyle(*style, matched);

  RecordWriter writer;
  ReadValues readValues;
  writer.beginRecord(u"td", 6);
  StyleConverter(matched, writer, readValues).convert();
  writer.endRecord();
  const ImportedDocument doc = takeDocument(writer.finish());
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  ASSERT_EQ(doc.records.size(), 1u);
  ASSERT_FALSE(doc.records[0].entries.empty());
  const ImportedEntry& display = doc.records[0].entries[0];
  ASSERT_TRUE(display.cell.has_value());
  EXPECT_EQ(display.cell->paddingLeft, 120);
  EXPECT_EQ(display.cell->verticalAlign, 2);
}

// The import reuses one merged style and one set of remembered long values for all its
// records; neither may carry anything from one style into the next. The first styles set
// many fields and read long values (longer than 64 bytes) that later styles share or lack.
TEST(StyleConverter, ReusedStateGivesEachStyleTheRecordItGivesAlone) {
  const std::string zeros(70, '0');
  const std::string css =
      "td { display: table-cell; border-left: thick solid red; padding: 6pt;"
      " vertical-align: top; color: #123456; font-size: 150% }\n"
      "h1, h2 { margin-left: " +
      zeros + "1in; text-decoration: underline " + std::string(70, ' ') +
      "line-through; background-color: rgb(" + zeros + "10, 20, 30); font-weight: bold; widows: " + zeros +
      "3; orphans: " + zeros +
      "2 }\n"
      "h2 { text-decoration: none; display: inline; widows: " +
      zeros +
      "1 }\n"
      "p { text-indent: 1in }\n";
  flat::MatchedStyle sharedStyle;
  ReadValues sharedValues;
  const std::vector<ImportedRecord> alone = convertStyles(css, nullptr, nullptr);
  const std::vector<ImportedRecord> shared = convertStyles(css, &sharedStyle, &sharedValues);
  ASSERT_EQ(alone.size(), 4u);
  ASSERT_EQ(shared.size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(differences(alone[i], shared[i]), "");
  }
  // The long values were read, and h2's own declarations replaced h1's.
  EXPECT_EQ(alone[1].leftIndent, 1440);
  EXPECT_EQ(alone[1].underline, 1);
  EXPECT_EQ(alone[1].strikeOut, 1);
  EXPECT_EQ(alone[2].styleKind, layout::kCharacterStyle);
  EXPECT_EQ(alone[2].underline, 0);
  EXPECT_EQ(alone[2].strikeOut, 0);
  EXPECT_EQ(alone[3].firstLineIndent, 1440);
  EXPECT_EQ(alone[3].fontWeight, 0);
  // Widow and orphan control: the larger count, 2 for one not declared.
  EXPECT_EQ(alone[1].paragraphFlags, 0x40);
  EXPECT_EQ(alone[2].paragraphFlags, 0x20);
  EXPECT_EQ(alone[3].paragraphFlags, 0x20);
}

}  // namespace
}  // namespace cssfilter::testing
