// The whole export through QZ_Export: the CSS text in memory and in a file, every result
// code, what is released on each path, and the flushes of the text buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "export/large_document_expected.h"
#include "format/layout.h"
#include "platform/fault_injection.h"
#include "platform/file_output.h"
#include "platform/global_memory.h"
#include "platform/user_interface.h"
#include "support/file_size_limit.h"
#include "support/heap_usage.h"
#include "support/host_document.h"
#include "support/large_export_document.h"
#include "support/protected_pages.h"
#include "support/temp_file.h"
#include "support/unwritable_file.h"

#ifndef _WIN32
#include <sys/types.h>

// The native test program is linked with --wrap=write, so every write(2) of the process
// passes here and a test can see how the export delivers a file: one write per flush.
namespace {
int watchedDescriptor = -1;
std::vector<std::size_t> watchedWrites;
}  // namespace

extern "C" ssize_t __real_write(int descriptor, const void* data, size_t bytes);
extern "C" ssize_t __wrap_write(int descriptor, const void* data, size_t bytes) {
  if (descriptor == watchedDescriptor) watchedWrites.push_back(bytes);
  return __real_write(descriptor, data, bytes);
}
#endif

namespace cssfilter {
namespace {

using RecordHeader = layout::RecordHeader;
using platform::fault::Operation;
using testing::BuiltDocument;
using testing::Bytes;
using testing::GlobalBlock;
using testing::HostDocumentBuilder;
using testing::StyleRecord;

const platform::GlobalHandle kUnwrittenHandle =
    reinterpret_cast<platform::GlobalHandle>(std::intptr_t{0x5A5A});
constexpr std::uint32_t kUnwrittenCount = 0xDEADBEEF;

// Puts `text` into the file at its position, the way a host would have filled it before.
void writeText(testing::TempFile& file, std::string_view text) {
  std::uint32_t written = 0;
  ASSERT_TRUE(
      platform::writeFile(file.handle(), text.data(), static_cast<std::uint32_t>(text.size()), written));
  ASSERT_EQ(written, text.size());
}

struct Outcome {
  FilterError code = FILTER_OK;
  std::string text;  // memory output: the block without its last byte
  bool zeroAfterText = false;
  std::uint32_t byteCount = kUnwrittenCount;
};

struct Call {
  platform::FileHandle file = nullptr;  // non-null: file output
  bool withTextOut = true;
  // Armed once the test's own block exists, so that only the export's calls are counted.
  Operation failing = Operation::Alloc;
  int failingNth = 0;
};

// Runs one export and checks what must hold after every call: the previous cursor is back,
// the host's block is unlocked and unchanged, and after a failure no out-pointer has been
// written and the heap is as before (an output block left behind would not show as a leak:
// the platform still knows its handle).
Outcome runExport(const Bytes& document, const Call& call = {}) {
  const platform::FileHandle file = call.file;
  GlobalBlock block(document);
  platform::GlobalHandle textOut = kUnwrittenHandle;
  Outcome outcome;
  const platform::CursorHandle before = platform::currentCursor();
  EXPECT_NE(before, platform::loadWaitCursor());

  const auto heapBefore = testing::heapBytesInUse();
  platform::fault::failNth(call.failing, call.failingNth);
  outcome.code = QZ_Export(block.handle(), file != nullptr ? file : INVALID_HANDLE_VALUE,
                           call.withTextOut ? &textOut : nullptr, nullptr, &outcome.byteCount);
  platform::fault::reset();
  if (outcome.code != FILTER_OK) {
    EXPECT_EQ(testing::heapBytesInUse(), heapBefore);
  }

  EXPECT_EQ(platform::currentCursor(), before);
  EXPECT_FALSE(block.isLocked());
  EXPECT_EQ(block.contents(), document);
  if (outcome.code != FILTER_OK || file != nullptr) {
    EXPECT_EQ(textOut, kUnwrittenHandle);
  } else if (textOut != kUnwrittenHandle) {
    const Bytes bytes = testing::globalBlockContents(textOut);
    EXPECT_EQ(platform::globalFree(textOut), nullptr);
    if (!bytes.empty()) {
      outcome.text.assign(bytes.begin(), bytes.end() - 1);
      outcome.zeroAfterText = bytes.back() == 0;
    }
  } else {
    ADD_FAILURE() << "textOut not written after a successful memory export";
  }
  if (outcome.code != FILTER_OK) {
    EXPECT_EQ(outcome.byteCount, kUnwrittenCount);
  }
  return outcome;
}

// Builds a small document with a paragraph style, a character style, a style based on the
// first one and the host's default style.
BuiltDocument sampleDocument() {
  StyleRecord heading = StyleRecord::paragraph(u"Heading 1").faceName("Arial");
  heading.set<RecordHeader::FontHeight>(-320)
      .set<RecordHeader::FontWeight>(700)
      .set<RecordHeader::SpaceAfter>(120)
      .set<RecordHeader::ParagraphFlags>(0x8008);
  StyleRecord emphasis = StyleRecord::character(u"Emphasis").faceName("Times New Roman");
  emphasis.set<RecordHeader::Italic>(1)
      .set<RecordHeader::TextColour>(0x000080FF)
      .set<RecordHeader::AttributeFlags>(0x89);
  StyleRecord subheading = heading;
  subheading.name(u"Heading 2").set<RecordHeader::FontHeight>(-280).set<RecordHeader::ParentIndex>(2);
  return HostDocumentBuilder()
      .section(u"fonts", Bytes(10, 0x33))
      .record(StyleRecord::paragraph(u"[NORMAL]").faceName("Arial"))
      .record(heading)
      .record(emphasis)
      .record(subheading)
      .build();
}

const char kSampleCss[] =
    "Heading_1 {\r\n\ttext-align: center;\r\n\tpage-break-after: avoid;\r\n\tmargin-left: "
    "0pt;\r\n\tmargin-right: 0pt;"
    "\r\n\tmargin-top: 0pt;\r\n\tmargin-bottom: 6pt;\r\n\tfont-family: 'Arial';\r\n\tfont-size: 16pt;"
    "\r\n\tfont-weight: bold;\r\n\tfont-style: normal;\r\n}\r\n"
    "Emphasis {\r\n\tfont-family: 'Times New Roman';\r\n\tfont-style: italic;\r\n\tcolor: #FF8000;\r\n}\r\n"
    "Heading_2 {\r\n\ttext-align: left;\r\n\tmargin-left: 0pt;\r\n\tmargin-right: 0pt;\r\n\tmargin-top: 0pt;"
    "\r\n\tmargin-bottom: 0pt;\r\n\tfont-size: 14pt;\r\n\tfont-style: normal;\r\n}\r\n";

TEST(Export, WritesTheCssIntoAMemoryBlock) {
  const Outcome outcome = runExport(sampleDocument().bytes);
  ASSERT_EQ(outcome.code, FILTER_OK);
  EXPECT_EQ(outcome.text, kSampleCss);
  EXPECT_TRUE(outcome.zeroAfterText);
  EXPECT_EQ(outcome.byteCount, sizeof kSampleCss - 1);
}

TEST(Export, WritesTheSameCssIntoAFileFromItsPosition) {
  testing::TempFile file;
  writeText(file, "keep|this text after the position goes");
  file.seek(5);
  const Outcome outcome = runExport(sampleDocument().bytes, {.file = file.handle()});
  ASSERT_EQ(outcome.code, FILTER_OK);
  EXPECT_EQ(file.contents(), std::string("keep|") + kSampleCss);
  EXPECT_EQ(outcome.byteCount, sizeof kSampleCss - 1);
  EXPECT_EQ(file.position(), 5 + sizeof kSampleCss - 1);
}

TEST(Export, ADocumentWithoutExportedStylesGivesNoText) {
  const BuiltDocument empty = HostDocumentBuilder().record(StyleRecord::character(u"plain")).build();
  const Outcome memory = runExport(empty.bytes);
  ASSERT_EQ(memory.code, FILTER_OK);
  EXPECT_EQ(memory.text, "");
  EXPECT_TRUE(memory.zeroAfterText);  // a one-byte block holding a zero byte
  EXPECT_EQ(memory.byteCount, 0u);

  testing::TempFile file;
  writeText(file, "keep|gone");
  file.seek(5);
  const Outcome toFile =
      runExport(HostDocumentBuilder().tableLength(48).build().bytes, {.file = file.handle()});
  ASSERT_EQ(toFile.code, FILTER_OK);
  EXPECT_EQ(file.contents(), "keep|");
  EXPECT_EQ(toFile.byteCount, 0u);
}

TEST(Export, OptionalArgumentsMayBeMissing) {
  GlobalBlock block(sampleDocument().bytes);
  HGLOBAL text = nullptr;
  char reserved[514] = {};
  EXPECT_EQ(QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, reserved, nullptr), FILTER_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(platform::globalSize(text), sizeof kSampleCss);
  platform::globalFree(text);

  // In file output the text handle is not looked at.
  testing::TempFile file;
  EXPECT_EQ(QZ_Export(block.handle(), file.handle(), nullptr, nullptr, nullptr), FILTER_OK);
  EXPECT_EQ(file.contents(), kSampleCss);
}

TEST(Export, HeaderChecks) {
  struct Case {
    const char* what;
    void (*change)(BuiltDocument&);
    FilterError code;
  };
  using ExportHeader = layout::ExportHeader;
  const Case cases[] = {
      {"version 900", [](BuiltDocument& doc) { doc.patch<ExportHeader::Version>(0, 900); }, FILTER_OK},
      {"version 1400", [](BuiltDocument& doc) { doc.patch<ExportHeader::Version>(0, 1400); }, FILTER_OK},
      {"version 899", [](BuiltDocument& doc) { doc.patch<ExportHeader::Version>(0, 899); }, FILTER_BAD_INPUT},
      {"version 0", [](BuiltDocument& doc) { doc.patch<ExportHeader::Version>(0, 0); }, FILTER_BAD_INPUT},
      {"version 1401", [](BuiltDocument& doc) { doc.patch<ExportHeader::Version>(0, 1401); },
       FILTER_VERSION_TOO_NEW},
      {"version 1500 without sections",
       [](BuiltDocument& doc) {
         doc.patch<ExportHeader::Version>(0, 1500);
         doc.patch<ExportHeader::SectionCount>(0, 0);
       },
       FILTER_VERSION_TOO_NEW},
      {"no sections", [](BuiltDocument& doc) { doc.patch<ExportHeader::SectionCount>(0, 0); },
       FILTER_BAD_INPUT},
      {"section offset 13", [](BuiltDocument& doc) { doc.patch<ExportHeader::SectionOffset>(0, 13); },
       FILTER_BAD_INPUT},
      {"section tag 3",
       [](BuiltDocument& doc) { doc.patch<layout::NamedSection::Tag>(doc.sectionOffsets[0], 0x00030005); },
       FILTER_BAD_INPUT},
      {"block of 14 bytes", [](BuiltDocument& doc) { doc.bytes.resize(14); }, FILTER_BAD_INPUT},
      {"block of 15 bytes", [](BuiltDocument& doc) { doc.bytes.resize(15); }, FILTER_BAD_INPUT},
      {"record past the block",
       [](BuiltDocument& doc) { doc.patch<RecordHeader::RecordSize>(doc.recordOffsets[3], 0x7FFFFFFF); },
       FILTER_BAD_INPUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltDocument doc = sampleDocument();
    c.change(doc);
    EXPECT_EQ(runExport(doc.bytes).code, c.code);
  }
}

// The sample's last record ends where the block ends, so every shorter block cuts into the
// document somewhere and is refused, without a read past its end.
TEST(Export, EveryTruncatedDocumentIsRefused) {
  const Bytes whole = sampleDocument().bytes;
  for (std::size_t size = 1; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(runExport(cut).code, FILTER_BAD_INPUT) << "size " << size;
  }
}

TEST(Export, ArgumentFailures) {
  // A null document.
  std::uint32_t count = kUnwrittenCount;
  HGLOBAL text = kUnwrittenHandle;
  EXPECT_EQ(QZ_Export(nullptr, INVALID_HANDLE_VALUE, &text, nullptr, &count), FILTER_BAD_INPUT);
  EXPECT_EQ(text, kUnwrittenHandle);
  EXPECT_EQ(count, kUnwrittenCount);

  // Memory output needs somewhere to put the block, even for a valid document.
  EXPECT_EQ(runExport(sampleDocument().bytes, {.withTextOut = false}).code, FILTER_OUTPUT_FAILED);

  // A file that cannot be cut off at its position.
  testing::TempFile file;
  writeText(file, "untouched");
  EXPECT_EQ(runExport(sampleDocument().bytes, {.file = file.readOnlyHandle()}).code, FILTER_OUTPUT_FAILED);
  EXPECT_EQ(file.contents(), "untouched");
}

// Out-pointers that cannot be written: the text handle is required in memory output, the
// byte count is optional, and the reserved pointer is never needed.
TEST(Export, PointersThatFailTheirProbes) {
  GlobalBlock block(sampleDocument().bytes);
  testing::ProtectedPages pages;
  auto* readOnlyHandle = reinterpret_cast<HGLOBAL*>(const_cast<unsigned char*>(pages.readOnly()));
  auto* readOnlyCount = reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(pages.readOnly()));
  // The last four bytes before the no-access page hold half of a handle.
  auto* straddling = reinterpret_cast<HGLOBAL*>(pages.noAccess() - 4);
  std::uint32_t count = kUnwrittenCount;
  EXPECT_EQ(QZ_Export(block.handle(), INVALID_HANDLE_VALUE, readOnlyHandle, nullptr, &count),
            FILTER_OUTPUT_FAILED);
  EXPECT_EQ(QZ_Export(block.handle(), INVALID_HANDLE_VALUE, straddling, nullptr, &count),
            FILTER_OUTPUT_FAILED);
  EXPECT_EQ(count, kUnwrittenCount);

  HGLOBAL text = nullptr;
  EXPECT_EQ(QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, pages.noAccess(), readOnlyCount),
            FILTER_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(testing::globalBlockContents(text).size(), sizeof kSampleCss);
  platform::globalFree(text);
  EXPECT_EQ(pages.readOnly()[0], 'r');
  EXPECT_FALSE(block.isLocked());
}

TEST(Export, AFailedWriteIsAnOutputFailure) {
  testing::UnwritableFile file;
  if (!file.available()) GTEST_SKIP() << "no handle here that refuses writes but can be cut off";
  EXPECT_EQ(runExport(sampleDocument().bytes, {.file = file.handle()}).code, FILTER_OUTPUT_FAILED);
}

// A write that delivers fewer bytes than it was given fails the export too.
TEST(Export, AShortWriteIsAnOutputFailure) {
  testing::TempFile file;
  const testing::FileSizeLimit limit(100);
  if (!limit.available()) GTEST_SKIP() << "no file size limit on this system";
  EXPECT_EQ(runExport(sampleDocument().bytes, {.file = file.handle()}).code, FILTER_OUTPUT_FAILED);
  EXPECT_EQ(file.contents(), std::string(kSampleCss, 100));
}

TEST(Export, AFailureAfterTheFileWasCutLeavesItCut) {
  testing::TempFile file;
  writeText(file, "keep|gone");
  file.seek(5);
  const BuiltDocument bad = HostDocumentBuilder().record(StyleRecord::paragraph(u"a/b")).build();
  EXPECT_EQ(runExport(bad.bytes, {.file = file.handle()}).code, FILTER_BAD_STYLE_NAME);
  EXPECT_EQ(file.contents(), "keep|");
}

TEST(Export, BadStyleNameFailsTheWholeExport) {
  const BuiltDocument doc = HostDocumentBuilder()
                                .record(StyleRecord::paragraph(u"fine"))
                                .record(StyleRecord::paragraph(u"{x}"))
                                .build();
  EXPECT_EQ(runExport(doc.bytes).code, FILTER_BAD_STYLE_NAME);
}

// Thirteen paragraph styles whose rules are exactly 1000 bytes each: the text buffer is
// flushed after the sixth and the twelfth rule and once at the end.
BuiltDocument thousandByteRules(int count) {
  HostDocumentBuilder builder;
  for (int i = 0; i < count; ++i) {
    std::u16string name(869, u'a' + static_cast<char16_t>(i % 26));
    builder.record(StyleRecord::paragraph(name));
  }
  return builder.build();
}

std::string thousandByteRule(int i) {
  return std::string(869, static_cast<char>('a' + i % 26)) +
         " {\r\n\ttext-align: left;\r\n\tmargin-left: 0pt;\r\n\tmargin-right: 0pt;\r\n\tmargin-top: 0pt;"
         "\r\n\tmargin-bottom: 0pt;\r\n\tfont-style: normal;\r\n}\r\n";
}

// The text of `document` exported to a file, and natively the size of every write.
struct FileExport {
  Outcome outcome;
  std::string contents;
  std::vector<std::size_t> writes;
};

FileExport exportToFile(const Bytes& document) {
  testing::TempFile file;
  FileExport result;
#ifndef _WIN32
  watchedWrites.clear();
  watchedDescriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(file.handle()));
#endif
  result.outcome = runExport(document, {.file = file.handle()});
#ifndef _WIN32
  watchedDescriptor = -1;
  result.writes = watchedWrites;
#endif
  result.contents = file.contents();
  return result;
}

TEST(Export, TheBufferIsFlushedAfterRulesThatReachSixThousandBytes) {
  ASSERT_EQ(thousandByteRule(0).size(), 1000u);
  const BuiltDocument doc = thousandByteRules(13);
  std::string expected;
  for (int i = 0; i < 13; ++i) expected += thousandByteRule(i);
  const Outcome outcome = runExport(doc.bytes);
  ASSERT_EQ(outcome.code, FILTER_OK);
  EXPECT_EQ(outcome.text, expected);
  EXPECT_EQ(outcome.byteCount, 13000u);

  const FileExport file = exportToFile(doc.bytes);
  ASSERT_EQ(file.outcome.code, FILTER_OK);
  EXPECT_EQ(file.contents, expected);
#ifndef _WIN32
  // After the sixth and the twelfth rule, and once at the end.
  EXPECT_EQ(file.writes, (std::vector<std::size_t>{6000, 6000, 1000}));
  // Twelve rules leave nothing for the final flush; below 6000 bytes everything goes out
  // in the final flush.
  EXPECT_EQ(exportToFile(thousandByteRules(12).bytes).writes, (std::vector<std::size_t>{6000, 6000}));
  EXPECT_EQ(exportToFile(thousandByteRules(5).bytes).writes, (std::vector<std::size_t>{5000}));
#endif
}

// Records whose rules are longer than the records: 300 of them take 83,484 bytes and give
// 159,600 bytes of text.
BuiltDocument richRecords(int count) {
  HostDocumentBuilder builder;
  for (int i = 0; i < count; ++i) {
    builder.record(StyleRecord::paragraph(u"r")
                       .faceName("Times New Roman")
                       .set<RecordHeader::FontHeight>(-240)
                       .set<RecordHeader::FontWeight>(700)
                       .set<RecordHeader::LeftIndent>(360)
                       .set<RecordHeader::RightIndent>(360)
                       .set<RecordHeader::SpaceBefore>(120)
                       .set<RecordHeader::BorderFlags>(0x0F)
                       .set<RecordHeader::BorderWidth>(15)
                       .set<RecordHeader::TextColour>(0x123456));
  }
  return builder.build();
}

// The memory block is grown ahead of the text, not by each flush, and cut to the text and
// its zero byte once at the end. Its first growth makes it the document's size, at least
// 64 KiB: 13,000 bytes of text take one growth and the cut, and so do 70,000 bytes from a
// document of 141,000; a text longer than its document grows it again. Each of these steps
// failing is out of memory.
TEST(Export, OutOfMemoryAtEveryStep) {
  const Bytes thirteenRules = thousandByteRules(13).bytes;
  const Bytes seventyRules = thousandByteRules(70).bytes;
  const Bytes rich = richRecords(300).bytes;
  struct Case {
    const char* what;
    const Bytes& document;
    Operation operation;
    int nth;
    FilterError code;
  };
  const Case cases[] = {
      {"the one-byte output block", thirteenRules, Operation::Alloc, 1, FILTER_OUT_OF_MEMORY},
      {"growing at the first flush", thirteenRules, Operation::ReAlloc, 1, FILTER_OUT_OF_MEMORY},
      {"cutting the block to the text", thirteenRules, Operation::ReAlloc, 2, FILTER_OUT_OF_MEMORY},
      {"no third reallocation", thirteenRules, Operation::ReAlloc, 3, FILTER_OK},
      {"growing to the document's size", seventyRules, Operation::ReAlloc, 1, FILTER_OUT_OF_MEMORY},
      {"cutting the longer text", seventyRules, Operation::ReAlloc, 2, FILTER_OUT_OF_MEMORY},
      {"no growth past the document's size", seventyRules, Operation::ReAlloc, 3, FILTER_OK},
      {"growing past the document at a later flush", rich, Operation::ReAlloc, 2, FILTER_OUT_OF_MEMORY},
      {"cutting the text longer than its document", rich, Operation::ReAlloc, 3, FILTER_OUT_OF_MEMORY},
      {"no more growth", rich, Operation::ReAlloc, 4, FILTER_OK},
      {"locking the document", thirteenRules, Operation::Lock, 1, FILTER_BAD_INPUT},
      {"locking at the first flush", thirteenRules, Operation::Lock, 2, FILTER_OUT_OF_MEMORY},
      {"locking at the last flush", thirteenRules, Operation::Lock, 4, FILTER_OUT_OF_MEMORY},
      {"a lock at every flush and no more", thirteenRules, Operation::Lock, 5, FILTER_OK},
  };
  const Outcome richText = runExport(rich);
  ASSERT_EQ(richText.code, FILTER_OK);
  ASSERT_GT(richText.text.size(), rich.size()) << "the rich records give more text than their bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = runExport(c.document, {.failing = c.operation, .failingNth = c.nth});
    EXPECT_EQ(outcome.code, c.code);
    if (c.code == FILTER_OK) {
      EXPECT_TRUE(outcome.text == runExport(c.document).text);
    }
  }
}

// A screen that cannot be asked, or that reports no resolution, would turn every border
// into 0px; the export then counts 96 pixels per inch, so 15 twips stay one pixel.
TEST(Export, ScreenResolutionFallsBackTo96) {
  StyleRecord boxed = StyleRecord::paragraph(u"Boxed");
  boxed.set<RecordHeader::BorderFlags>(0x01).set<RecordHeader::BorderWidth>(15);
  const BuiltDocument doc = HostDocumentBuilder().section(u"fonts", Bytes(4, 0)).record(boxed).build();
  const Outcome outcome = runExport(doc.bytes, {.failing = Operation::ScreenQuery, .failingNth = 1});
  ASSERT_EQ(outcome.code, FILTER_OK);
  EXPECT_NE(outcome.text.find("\tborder-left-width: 1px;"), std::string::npos) << outcome.text;
}

// Pieces longer than what is left in the buffer, or than the whole buffer, come out
// unchanged.
TEST(Export, LongStyleNamesPassThroughTheBuffer) {
  for (const std::size_t length :
       {std::size_t{7990}, std::size_t{8000}, std::size_t{20000}, std::size_t{32766}}) {
    SCOPED_TRACE(length);
    const std::u16string longName(length, u'L');
    const BuiltDocument doc =
        HostDocumentBuilder()
            .record(StyleRecord::paragraph(u"first"))
            .record(StyleRecord::character(longName).faceName("Arial").set<RecordHeader::AttributeFlags>(1))
            .record(StyleRecord::character(u"last")
                        .set<RecordHeader::Italic>(1)
                        .set<RecordHeader::AttributeFlags>(8))
            .build();
    const std::string expected =
        "first {\r\n\ttext-align: left;\r\n\tmargin-left: 0pt;\r\n\tmargin-right: 0pt;\r\n\tmargin-top: 0pt;"
        "\r\n\tmargin-bottom: 0pt;\r\n\tfont-style: normal;\r\n}\r\n" +
        std::string(length, 'L') +
        " {\r\n\tfont-family: 'Arial';\r\n}\r\nlast {\r\n\tfont-style: italic;\r\n}\r\n";
    const Outcome outcome = runExport(doc.bytes);
    ASSERT_EQ(outcome.code, FILTER_OK);
    EXPECT_EQ(outcome.text, expected);
    EXPECT_EQ(outcome.byteCount, expected.size());
  }
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash;
}

// The whole text of a document of thousands of varied styles, in memory and in a file, and
// natively the size of every write: exactly as recorded before the export wrote its
// declarations straight into the text buffer.
TEST(Export, ALargeDocumentGivesTheRecordedTextInTheRecordedWrites) {
  namespace recorded = large_document_expected;
  const BuiltDocument doc = testing::largeExportDocument();
  const Outcome memory = runExport(doc.bytes);
  ASSERT_EQ(memory.code, FILTER_OK);
  EXPECT_EQ(memory.text.size(), recorded::kTextBytes);
  EXPECT_EQ(fnv1a(memory.text), recorded::kTextHash);
  EXPECT_TRUE(memory.zeroAfterText);

  const FileExport written = exportToFile(doc.bytes);
  ASSERT_EQ(written.outcome.code, FILTER_OK);
  EXPECT_EQ(written.contents, memory.text);
  EXPECT_EQ(written.outcome.byteCount, memory.text.size());
#ifndef _WIN32
  EXPECT_EQ(written.writes,
            std::vector<std::size_t>(std::begin(recorded::kWrites), std::end(recorded::kWrites)));
#endif
}

}  // namespace
}  // namespace cssfilter
