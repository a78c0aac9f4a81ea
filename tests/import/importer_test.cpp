// The import driver through QZ_Import: argument checks and decoding, the block header and
// record order, duplicate names, the block's growth, and every out-of-memory path.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "format/layout.h"
#include "platform/fault_injection.h"
#include "platform/global_memory.h"
#include "support/file_reading.h"
#include "support/heap_usage.h"
#include "support/import_document.h"
#include "support/protected_pages.h"

namespace cssfilter::testing {
namespace {

using Fault = platform::fault::Operation;

// The records of a document as raw bytes, without the 16-byte header.
std::vector<unsigned char> recordBytes(const ImportResult& result) {
  return std::vector<unsigned char>(result.bytes.begin() + layout::ImportHeader::size, result.bytes.end());
}

std::vector<std::u16string> names(const ImportedDocument& document) {
  std::vector<std::u16string> out;
  for (const auto& record : document.records) out.push_back(record.name);
  return out;
}

// A rule whose only declaration the reader drops: a record of header and name alone.
// Twelve-character names make records of exactly 274 + 26 = 300 bytes.
std::string emptyRuleSheet(int count, const char* prefix = "s") {
  std::string css;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%011d", prefix, i);
    css += std::string(name) + " { foo: bar }\n";
  }
  return css;
}

// The same with four different margins in every rule: four entries of 24 bytes a record.
std::string marginRuleSheet(int count) {
  std::string css;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%011d", i);
    css += std::string(name) + " { margin: 1pt 2pt 3pt 4pt }\n";
  }
  return css;
}

class ImportDriver : public ::testing::Test {
 protected:
  void TearDown() override { platform::fault::reset(); }
};

TEST_F(ImportDriver, SingleRuleWithoutConvertibleDeclarations) {
  const ImportResult result = importCss("p { foo: bar }");
  ASSERT_EQ(result.code, FILTER_OK);
  const ImportedDocument& doc = *result.document;
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  EXPECT_EQ(result.bytes.size(), 294u);
  EXPECT_EQ(doc.blockSize, 294u);
  EXPECT_EQ(doc.firstRecordOffset, 16u);
  EXPECT_EQ(doc.documentConstant, 100u);
  EXPECT_EQ(doc.recordCount, 1u);
  ASSERT_EQ(doc.records.size(), 1u);
  const ImportedRecord expected{.recordSize = 278, .nameLength = 4, .name = u"p"};
  EXPECT_EQ(differences(expected, doc.records[0]), "");
  // The name bytes themselves: 'p', 0, then the zero terminator unit.
  EXPECT_EQ(std::vector<unsigned char>(result.bytes.begin() + 16 + 274, result.bytes.end()),
            (std::vector<unsigned char>{0x70, 0x00, 0x00, 0x00}));
}

TEST_F(ImportDriver, RecordsInDocumentOrderOnePerDistinctName) {
  const ImportResult result = importCss(
      "h1, h2 { color: red }\n"
      "P { color: red }\n"
      "p { color: red }\n"
      "h2 { font-size: 10pt }\n"
      "p.note, #main, * { color: blue }\n");
  ASSERT_EQ(result.code, FILTER_OK);
  const ImportedDocument& doc = *result.document;
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  EXPECT_EQ(names(doc), (std::vector<std::u16string>{u"h1", u"h2", u"P", u"p", u"p.note", u"#main", u"*"}));
  EXPECT_EQ(doc.recordCount, 7u);
  // The second rule for h2 adds to the record of the first, it makes no record of its own.
  EXPECT_EQ(doc.records[1].textColour, 0x0000FFu);
  EXPECT_EQ(doc.records[1].fontHeight, -200);
  EXPECT_EQ(doc.records[0].fontHeight, 0);
}

TEST_F(ImportDriver, NamesAreUtf16WithTheirTerminator) {
  // Bytes above 0x7F go through the ANSI code page: 0xE9 is e-acute, 0x80 the euro sign.
  const ImportResult result = importCss("caf\xE9\x80 { color: red }");
  ASSERT_EQ(result.code, FILTER_OK);
  ASSERT_EQ(result.document->records.size(), 1u);
  const ImportedRecord& record = result.document->records[0];
  EXPECT_EQ(record.name, u"caf\u00E9\u20AC");
  EXPECT_EQ(record.nameLength, 12);  // 2n + 2 for five characters
}

TEST_F(ImportDriver, GroupsWithoutSelectorsGiveAnEmptyDocument) {
  const ImportResult result = importCss(", { color: red }");
  ASSERT_EQ(result.code, FILTER_OK);
  EXPECT_EQ(result.bytes.size(), 16u);
  EXPECT_EQ(result.document->blockSize, 16u);
  EXPECT_EQ(result.document->firstRecordOffset, 16u);
  EXPECT_EQ(result.document->documentConstant, 100u);
  EXPECT_EQ(result.document->recordCount, 0u);
  EXPECT_EQ(result.document->problems, std::vector<std::string>{});
}

struct FailureCase {
  const char* what;
  std::string css;
  FilterError code;
};

TEST_F(ImportDriver, TextsThatFail) {
  const FailureCase cases[] = {
      {"empty text", "", FILTER_BAD_INPUT},
      {"only white space", "  \n\t ", FILTER_GENERAL_FAILURE},
      {"only a comment", "/* nothing here */", FILTER_GENERAL_FAILURE},
      {"a selector without a block", "p", FILTER_GENERAL_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult result = importCss(c.css);
    EXPECT_EQ(result.code, c.code);
    EXPECT_FALSE(result.outPointerWritten);
  }
  const ImportResult null = importText(nullptr);
  EXPECT_EQ(null.code, FILTER_BAD_INPUT);
  EXPECT_FALSE(null.outPointerWritten);
}

TEST_F(ImportDriver, OutPointerIsCheckedBeforeTheText) {
  // Even an unusable text is not looked at while the out-pointer is bad.
  EXPECT_EQ(QZ_Import(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), FILTER_GENERAL_FAILURE);
  EXPECT_EQ(QZ_Import(nullptr, nullptr, "p { color: red }", nullptr, nullptr, nullptr),
            FILTER_GENERAL_FAILURE);

  ProtectedPages pages;
  const char* css = "p { color: red }";
  // Readable but not writable, and neither.
  EXPECT_EQ(
      QZ_Import(nullptr, nullptr, css,
                reinterpret_cast<HGLOBAL*>(const_cast<unsigned char*>(pages.readOnly())), nullptr, nullptr),
      FILTER_GENERAL_FAILURE);
  EXPECT_EQ(QZ_Import(nullptr, nullptr, css, reinterpret_cast<HGLOBAL*>(pages.noAccess()), nullptr, nullptr),
            FILTER_GENERAL_FAILURE);
  // Eight bytes straddling the end of the writable page.
  EXPECT_EQ(
      QZ_Import(nullptr, nullptr, css, reinterpret_cast<HGLOBAL*>(pages.noAccess() - 4), nullptr, nullptr),
      FILTER_GENERAL_FAILURE);
  EXPECT_EQ(QZ_Import(nullptr, nullptr, "", reinterpret_cast<HGLOBAL*>(pages.noAccess()), nullptr, nullptr),
            FILTER_GENERAL_FAILURE);
}

TEST_F(ImportDriver, UnreadableTextsAreBadInput) {
  ProtectedPages pages;
  HGLOBAL out = nullptr;
  EXPECT_EQ(QZ_Import(nullptr, nullptr, pages.noAccess(), &out, nullptr, nullptr), FILTER_BAD_INPUT);
  // 8-bit text that runs into the no-access page without a terminator.
  unsigned char* tail = pages.noAccess() - 16;
  std::memset(tail, 'a', 16);
  EXPECT_EQ(QZ_Import(nullptr, nullptr, tail, &out, nullptr, nullptr), FILTER_BAD_INPUT);
  // The same for 16-bit text: a mark, then units up to the page's end.
  tail[0] = 0xFF;
  tail[1] = 0xFE;
  EXPECT_EQ(QZ_Import(nullptr, nullptr, tail, &out, nullptr, nullptr), FILTER_BAD_INPUT);
  tail[0] = 0xFE;
  tail[1] = 0xFF;
  EXPECT_EQ(QZ_Import(nullptr, nullptr, tail, &out, nullptr, nullptr), FILTER_BAD_INPUT);
  EXPECT_EQ(out, nullptr);

  // A text that ends right before the no-access page is fine, at odd alignment too.
  const char css[] = "p{color:red}";
  unsigned char* fits = pages.noAccess() - sizeof css;
  std::memcpy(fits, css, sizeof css);
  EXPECT_EQ(importText(fits).code, FILTER_OK);
  const char16_t wide[] = u"\uFEFFp{color:red}";
  unsigned char* wideFits = pages.noAccess() - sizeof wide;
  std::memcpy(wideFits, wide, sizeof wide);
  EXPECT_EQ(importText(wideFits).code, FILTER_OK);
}

TEST_F(ImportDriver, SixteenBitTextInEitherByteOrder) {
  const char* css = "h1, p.note { font-weight: bold; margin: 6pt; color: red }";
  const ImportResult narrow = importCss(css);
  ASSERT_EQ(narrow.code, FILTER_OK);
  std::u16string wide;
  for (const char* c = css; *c != 0; ++c) wide += static_cast<char16_t>(*c);
  const ImportResult little = importWideCss(wide, false);
  const ImportResult big = importWideCss(wide, true);
  ASSERT_EQ(little.code, FILTER_OK);
  ASSERT_EQ(big.code, FILTER_OK);
  EXPECT_EQ(little.bytes, narrow.bytes);
  EXPECT_EQ(big.bytes, narrow.bytes);

  // Characters outside ASCII come through the ANSI code page, in either order; one missing
  // from the code page becomes its default character and does not fail.
  const ImportResult accented = importWideCss(u"caf\u00E9 { color: red }", true);
  ASSERT_EQ(accented.code, FILTER_OK);
  EXPECT_EQ(accented.document->records.at(0).name, u"caf\u00E9");
  const ImportResult missing = importWideCss(u"x\u4E2D { color: red }", false);
  ASSERT_EQ(missing.code, FILTER_OK);
  EXPECT_EQ(missing.document->records.at(0).name, u"x?");
}

TEST_F(ImportDriver, SixteenBitTextWithOnlyTheMarkReachesTheParserEmpty) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const ImportResult result = importWideCss(u"", bigEndian);
    EXPECT_EQ(result.code, FILTER_GENERAL_FAILURE);
    EXPECT_FALSE(result.outPointerWritten);
  }
}

TEST_F(ImportDriver, DuplicateNamesCompareExactly) {
  // A repeated name is found however far back its record is, before and after the block
  // has grown.
  const std::string css = "dup { color: red }\nDup { color: blue }\n" + emptyRuleSheet(500) +
                          "dup { font-size: 10pt }\nDup, dup, dUp { font-style: italic }\n";
  const ImportResult result = importCss(css);
  ASSERT_EQ(result.code, FILTER_OK);
  const ImportedDocument& doc = *result.document;
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  ASSERT_EQ(doc.records.size(), 503u);
  EXPECT_EQ(doc.records[0].name, u"dup");
  EXPECT_EQ(doc.records[1].name, u"Dup");
  EXPECT_EQ(doc.records[502].name, u"dUp");
  // The first record of a name carries every rule written for it.
  EXPECT_EQ(doc.records[0].fontHeight, -200);
  EXPECT_EQ(doc.records[0].italic, 1);
  EXPECT_EQ(doc.records[1].textColour, 0xFF0000u);
  EXPECT_EQ(doc.records[1].italic, 1);
}

TEST_F(ImportDriver, RecordsAcrossGrowthsMatchRecordsMadeAlone) {
  // Each record depends only on its own rules, so the document of many rules must be the
  // records of the rules imported one at a time, back to back, however often the block
  // grew in between.
  std::vector<std::string> rules;
  for (int i = 0; i < 700; ++i) {
    std::string name = "r";
    name += std::to_string(i);
    switch (i % 4) {
      case 0:
        rules.push_back(name + " { margin-left: 1in; width: 50%; float: left }");
        break;
      case 1:
        rules.push_back(name + " { display: table-cell; padding-left: 6pt }");
        break;
      case 2:
        rules.push_back(name + " { font: bold 12pt Arial; text-indent: 10% }");
        break;
      default:
        rules.push_back(name + " { foo: bar }");
        break;
    }
  }
  std::string css;
  std::vector<unsigned char> alone;
  for (const auto& rule : rules) {
    css += rule + "\n";
    const ImportResult single = importCss(rule);
    ASSERT_EQ(single.code, FILTER_OK) << rule;
    const auto bytes = recordBytes(single);
    alone.insert(alone.end(), bytes.begin(), bytes.end());
  }
  ASSERT_GT(alone.size(), 3u * 65536u);  // several growths

  const ImportResult all = importCss(css);
  ASSERT_EQ(all.code, FILTER_OK);
  EXPECT_EQ(all.document->problems, std::vector<std::string>{});
  EXPECT_EQ(all.document->recordCount, 700u);
  EXPECT_EQ(all.document->blockSize, 16 + alone.size());
  EXPECT_TRUE(recordBytes(all) == alone);
}

TEST_F(ImportDriver, ARecordThatOutgrowsTheBlockIsKeptWhole) {
  const std::string longName(32000, 'x');  // 64002 bytes of name alone
  const std::string css =
      emptyRuleSheet(100) + longName + " { color: red; margin: 1pt }\n" + emptyRuleSheet(300, "t");
  const ImportResult result = importCss(css);
  ASSERT_EQ(result.code, FILTER_OK);
  const ImportedDocument& doc = *result.document;
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  ASSERT_EQ(doc.records.size(), 401u);
  const ImportedRecord& big = doc.records[100];
  EXPECT_TRUE(big.name == std::u16string(32000, u'x'));
  EXPECT_EQ(big.nameLength, 64002);
  EXPECT_EQ(big.recordSize, 274u + 64002u);
  EXPECT_EQ(big.textColour, 0x0000FFu);
  EXPECT_EQ(big.spaceBefore, 20);
  EXPECT_EQ(doc.records[101].name, u"t00000000000");

  const ImportResult alone = importCss(longName + " { color: red; margin: 1pt }");
  ASSERT_EQ(alone.code, FILTER_OK);
  const std::size_t bigStart = 16 + 100 * 300;
  ASSERT_GE(result.bytes.size(), bigStart + alone.bytes.size() - 16);
  EXPECT_TRUE(std::equal(alone.bytes.begin() + 16, alone.bytes.end(), result.bytes.begin() + bigStart));
}

TEST_F(ImportDriver, ANameTooLongForTheNameLengthGetsNoRecord) {
  // The 16-bit name length holds 65,534 bytes at the most: 32,766 characters and the zero
  // unit. A longer name gets no record, wherever it is written; the styles around it are
  // written as ever.
  struct NameCase {
    const char* what;
    std::string text;
    std::u16string name;  // empty: no record
  };
  const NameCase kNames[] = {
      {"the longest", std::string(32766, 'y'), std::u16string(32766, u'y')},
      {"one character more", std::string(32767, 'y'), u""},
      {"the longest, of high bytes", std::string(32766, '\xE9'), std::u16string(32766, u'\u00E9')},
      {"high bytes, one character more", std::string(32767, '\xE9'), u""},
      {"too long to convert at all", std::string(200000, 'y'), u""},
  };
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    const ImportResult result = importCss("p { color: red }\n" + c.text + " { color: blue }\n" + c.text +
                                          ", q, " + c.text + " { color: lime }\n");
    ASSERT_EQ(result.code, FILTER_OK);
    const ImportedDocument& doc = *result.document;
    EXPECT_EQ(doc.problems, std::vector<std::string>{});
    std::vector<std::u16string> expected = {u"p", u"q"};
    if (!c.name.empty()) expected.insert(expected.begin() + 1, c.name);
    EXPECT_TRUE(names(doc) == expected);
    if (c.name.empty()) continue;
    EXPECT_EQ(doc.records[1].nameLength, 2 * c.name.size() + 2);
    EXPECT_EQ(doc.records[1].textColour, 0x00FF00u);  // the last rule that names it
  }
  // A sheet whose every style is left out so gives the document without records that a
  // group without selectors gives.
  const ImportResult none = importCss(std::string(32767, 'y') + " { color: blue }");
  ASSERT_EQ(none.code, FILTER_OK);
  EXPECT_EQ(none.bytes.size(), 16u);
  EXPECT_EQ(none.document->recordCount, 0u);
}

TEST_F(ImportDriver, TheBlockIsMadeForHeadersAndNamesAtOnceAndGrowsForEntries) {
  // 1000 records of a header and a name, 300 bytes each: the block is made for those
  // 300,016 bytes and a quarter more, and one reallocation cuts it to its size.
  const std::string names = emptyRuleSheet(1000);
  platform::fault::failNth(Fault::ReAlloc, 1);
  EXPECT_EQ(importCss(names).code, FILTER_OUT_OF_MEMORY);
  platform::fault::failNth(Fault::ReAlloc, 2);
  ImportResult result = importCss(names);
  ASSERT_EQ(result.code, FILTER_OK);
  EXPECT_EQ(result.document->blockSize, 16u + 1000u * 300u);
  EXPECT_EQ(result.document->problems, std::vector<std::string>{});
  // Entries of 96 bytes in every record outgrow that room: the block doubles once, then
  // is cut to its size.
  const std::string margins = marginRuleSheet(1000);
  platform::fault::failNth(Fault::ReAlloc, 2);
  EXPECT_EQ(importCss(margins).code, FILTER_OUT_OF_MEMORY);
  platform::fault::failNth(Fault::ReAlloc, 3);
  result = importCss(margins);
  ASSERT_EQ(result.code, FILTER_OK);
  EXPECT_EQ(result.document->blockSize, 16u + 1000u * 396u);
  EXPECT_EQ(result.document->problems, std::vector<std::string>{});
}

TEST_F(ImportDriver, LongValuesSharedBySelectorsConvertForEach) {
  // Long values are parsed once and remembered; every record that reads one, and only
  // those, must see its own text's result.
  const std::string zeros(80, '0');
  const ImportResult result = importCss("a, b { margin-left: " + zeros + "1in; color: rgb(" + zeros +
                                        "10, 20, 30) }\n"
                                        "c { margin-left: " +
                                        zeros +
                                        "2in }\n"
                                        "b { font-size: " +
                                        zeros + "12pt }\n");
  ASSERT_EQ(result.code, FILTER_OK);
  const ImportedDocument& doc = *result.document;
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  ASSERT_EQ(doc.records.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(doc.records[i].leftIndent, 1440);
    EXPECT_EQ(doc.records[i].textColour, 0x001E140Au);
    ASSERT_EQ(doc.records[i].entries.size(), 1u);
    EXPECT_EQ(doc.records[i].entries[0], ImportedEntry::numeric(layout::entry_kind::kMarginLeft, 4, 1440));
  }
  EXPECT_EQ(doc.records[0].fontHeight, 0);
  EXPECT_EQ(doc.records[1].fontHeight, -240);
  EXPECT_EQ(doc.records[2].leftIndent, 2880);
  EXPECT_EQ(doc.records[2].textColour, layout::kTextColourNotSet);
}

struct MemoryFailure {
  const char* what;
  Fault operation;
  int nth;
  const std::string& css;
};

TEST_F(ImportDriver, OutOfGlobalMemoryFailsWithNothingHandedOverOrKept) {
  const std::string oneRecord = emptyRuleSheet(1);
  const std::string noRecord = ", { color: red }";
  const std::string growing = marginRuleSheet(1000);  // outgrows the room made for its names
  const MemoryFailure cases[] = {
      {"allocating the block", Fault::Alloc, 1, oneRecord},
      {"locking the new block", Fault::Lock, 1, oneRecord},
      {"cutting the block to its size", Fault::ReAlloc, 1, oneRecord},
      {"locking to write the block header", Fault::Lock, 2, oneRecord},
      {"allocating the empty document", Fault::Alloc, 1, noRecord},
      {"locking the empty document", Fault::Lock, 1, noRecord},
      {"allocating the block of a large document", Fault::Alloc, 1, growing},
      {"growing the block", Fault::ReAlloc, 1, growing},
      {"locking the grown block", Fault::Lock, 2, growing},
      {"cutting the grown block to its size", Fault::ReAlloc, 2, growing},
      {"locking to write the header of a large document", Fault::Lock, 3, growing},
  };
  // One successful import first, so that what lives as long as the library (the shared
  // factory, the bookkeeping of global blocks) exists before anything is counted.
  ASSERT_EQ(importCss(emptyRuleSheet(1000)).code, FILTER_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto heapBefore = heapBytesInUse();
    platform::fault::failNth(c.operation, c.nth);
    ImportResult result = importCss(c.css);
    platform::fault::reset();
    EXPECT_EQ(result.code, FILTER_OUT_OF_MEMORY);
    EXPECT_FALSE(result.outPointerWritten);
    result = ImportResult();
    // The style sheet and the partly built block are all given back.
    if (heapBefore) {
      EXPECT_EQ(heapBytesInUse(), heapBefore);
    }
  }
}

TEST_F(ImportDriver, FailuresAfterParsingKeepNothing) {
  ASSERT_EQ(importCss("p { color: red }").code, FILTER_OK);
  for (const char* css : {"", "/* only a comment */", "p"}) {
    SCOPED_TRACE(css);
    const std::string text(css);
    const auto heapBefore = heapBytesInUse();
    EXPECT_NE(importText(text.c_str()).code, FILTER_OK);
    if (heapBefore) {
      EXPECT_EQ(heapBytesInUse(), heapBefore);
    }
  }
  if (!heapBytesInUse()) GTEST_SKIP() << "this build keeps no heap count";
}

// What the host reads as "not set" is in each record field whose flag bit the import left
// clear, as the rows of the flagged fields say; a sheet of every kind of declaration, and
// the real-world ones.
TEST(ImportedRecords, EveryFieldLeftUnsetHoldsWhatItsRowSays) {
  std::vector<std::string> sheets = {
      "p { color: red; background-color: blue; font: italic bold 12pt Arial; text-decoration: underline }",
      "h1 { margin: 1pt 2pt 3pt 4pt; text-indent: 6pt; line-height: 150%; text-align: center }",
      "ul { list-style: square inside } ol { list-style-type: lower-roman } li { border: 2px solid red }",
      "td { display: table-cell; padding: 2pt; vertical-align: top } q { font-size: small } s { }",
      "b { font-weight: bold } i { font-style: italic } u { page-break-before: always; widows: 3 }"};
  for (const std::filesystem::path& path : corpusStyleSheets(CSSFILTER_CORPUS_DIR))
    sheets.push_back(readFile(path));
  for (const std::string& css : sheets) {
    SCOPED_TRACE(css.substr(0, 60));
    const ImportResult result = importCss(css);
    ASSERT_EQ(result.code, FILTER_OK);
    const ByteView document(result.bytes.data(), result.bytes.size());
    for (std::size_t at = layout::ImportHeader::size; at < document.size();) {
      const std::optional<ByteView> record =
          document.slice(at, *document.read<layout::RecordHeader::RecordSize>(at));
      ASSERT_TRUE(record.has_value());
      for (const layout::FlaggedField& field : layout::kFlaggedFields) {
        if ((*record->readAt<std::uint32_t>(field.flagWordOffset) & field.bit) != 0) continue;
        for (std::size_t i = 0; i < field.length; ++i) {
          const auto expected = static_cast<std::uint8_t>(i < 4 ? field.importLeaves >> (8 * i) : 0);
          ASSERT_EQ(*record->readAt<std::uint8_t>(field.offset + i), expected)
              << "byte " << i << " of the field at " << field.offset << " of the record at " << at;
        }
      }
      at += record->size();
    }
  }
}

}  // namespace
}  // namespace cssfilter::testing
