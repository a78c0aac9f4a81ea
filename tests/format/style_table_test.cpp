// Locating the style table of an export-form document, and reading records.
#include "format/style_table.h"

#include <gtest/gtest.h>

#include "format/filter_failure.h"
#include "format/layout.h"
#include "support/host_document.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;
using layout::StyleTable;
using testing::BuiltDocument;
using testing::Bytes;
using testing::ExactBuffer;
using testing::HostDocumentBuilder;
using testing::StyleRecord;

// The result code raised by locateStyleTable, or FILTER_OK when it returned.
FilterError locateCode(const Bytes& bytes) {
  // The copy ends where the document ends, so a read past the last byte leaves the buffer instead
  // of landing in spare room of the vector.
  ExactBuffer copy(bytes);
  try {
    // The returned location is ignored, so FILTER_OK also stands for a document in which no styles
    // were found. Tests that need a table check the location themselves.
    locateStyleTable(copy.view());
    return FILTER_OK;
  } catch (const FilterFailure& failure) {
    return failure.code;
  }
}

// The builder comes in by value, so the caller's own is left as it was. Two records follow
// whatever sections, entries or lengths it was given.
BuiltDocument twoRecords(HostDocumentBuilder builder = HostDocumentBuilder()) {
  return builder.record(StyleRecord::paragraph(u"p")).record(StyleRecord::character(u"em")).build();
}

TEST(LocateStyleTable, FollowsTheNamedSections) {
  // Data of 7 and 1 bytes and a section with neither name nor data: the walk must step by the
  // stored lengths and cannot count on even sizes or on non-empty parts.
  const BuiltDocument doc = twoRecords(HostDocumentBuilder()
                                           .section(u"fonts", Bytes(7, 0xAA))
                                           .section(u"", {})
                                           .section(u"colours", Bytes(1, 1)));
  ExactBuffer copy(doc.bytes);
  const auto location = locateStyleTable(copy.view());
  ASSERT_TRUE(location);
  EXPECT_EQ(location->firstRecordOffset, doc.recordOffsets[0]);
  EXPECT_EQ(location->recordCount, 2);
}

TEST(LocateStyleTable, FollowsTheFixedEntriesAndIgnoresTheSections) {
  // The entries carry 5, 0 and 300 bytes, so an empty one and one whose length needs more than a
  // byte are both stepped over. The tag patched in below has 3 in its high half, which is refused
  // when the sections are walked.
  BuiltDocument doc = twoRecords(HostDocumentBuilder().entry(Bytes(5, 0x11)).entry().entry(Bytes(300, 0x22)));
  // The sections are not looked at when there are entries, not even a broken one.
  doc.patch<layout::NamedSection::Tag>(doc.sectionOffsets[0], 0x00030000);
  ExactBuffer copy(doc.bytes);
  const auto location = locateStyleTable(copy.view());
  ASSERT_TRUE(location);
  EXPECT_EQ(location->firstRecordOffset, doc.recordOffsets[0]);
}

TEST(LocateStyleTable, PlacesTheFirstRecordByTheThreeLengths) {
  const BuiltDocument doc = twoRecords(HostDocumentBuilder().recordPlacement(100, 7, 3));
  ExactBuffer copy(doc.bytes);
  const auto location = locateStyleTable(copy.view());
  ASSERT_TRUE(location);
  // The three lengths count from byte 8 of the table, so the first record is at tableOffset + 118.
  // All three are non-zero, so leaving any of them out would change the sum.
  EXPECT_EQ(location->firstRecordOffset, doc.tableOffset + 8 + 100 + 7 + 3);
  EXPECT_EQ(location->firstRecordOffset, doc.recordOffsets[0]);
}

TEST(LocateStyleTable, ShortTablesAndZeroCountsHoldNoStyles) {
  // 48 is the longest table length still taken as holding no styles; 49, below, is the first one
  // accepted.
  for (const std::uint32_t tableLength : {0u, 1u, 48u}) {
    SCOPED_TRACE(tableLength);
    const BuiltDocument doc = twoRecords(HostDocumentBuilder().tableLength(tableLength));
    // An empty result, not a raised failure: a document without styles is valid.
    EXPECT_FALSE(locateStyleTable(ExactBuffer(doc.bytes).view()));
  }
  const BuiltDocument longEnough = twoRecords(HostDocumentBuilder().tableLength(49));
  EXPECT_TRUE(locateStyleTable(ExactBuffer(longEnough.bytes).view()));
  const BuiltDocument noCount = twoRecords(HostDocumentBuilder().styleCount(0));
  EXPECT_FALSE(locateStyleTable(ExactBuffer(noCount.bytes).view()));
}

TEST(LocateStyleTable, RefusesASectionTagWithoutTwoInItsHighBits) {
  for (const std::uint32_t high : {0u, 1u, 3u, 0x8002u}) {
    SCOPED_TRACE(high);
    BuiltDocument doc = twoRecords(HostDocumentBuilder().section(u"a").section(u"b"));
    // The low half stays 1, the length of the name "b", so the high half is the only thing wrong.
    // Patching the second section means the walk has to get past a good one first. 0x8002 shows
    // that all 16 high bits count, not just the lower ones.
    doc.patch<layout::NamedSection::Tag>(doc.sectionOffsets[1], (high << 16) | 1u);
    EXPECT_EQ(locateCode(doc.bytes), FILTER_BAD_INPUT);
  }
}

// Each length is made to point beyond the block; the walk must refuse the document
// before it reads there.
TEST(LocateStyleTable, RefusesLengthsThatLeadOutsideTheBlock) {
  struct Case {
    const char* what;
    void (*corrupt)(BuiltDocument&);
    // Entries make the walk skip the sections, so the cases that break an entry need one present
    // and those that break a section need none.
    bool withEntries;
  };
  const Case cases[] = {
      {"section offset",
       [](BuiltDocument& d) { d.patch<layout::ExportHeader::SectionOffset>(0, 0xFFFFFF00u); }, false},
      {"section name length",
       [](BuiltDocument& d) { d.patch<layout::NamedSection::Tag>(d.sectionOffsets[0], 0x0002FFFFu); }, false},
      {"section data length",
       [](BuiltDocument& d) { d.patch<Field<std::uint32_t, 4 + 2 * 7>>(d.sectionOffsets[0], 0xFFFFFFF0u); },
       false},
      {"entry offset", [](BuiltDocument& d) { d.patch<layout::ExportHeader::EntryOffset>(0, 0x7FFFFFFFu); },
       true},
      {"entry variable length",
       [](BuiltDocument& d) { d.patch<layout::FixedEntry::VariableLength>(d.entryOffsets[0], 0xFFFFFFFFu); },
       true},
      {"entry count", [](BuiltDocument& d) { d.patch<layout::ExportHeader::EntryCount>(0, 500); }, true},
      {"section count", [](BuiltDocument& d) { d.patch<layout::ExportHeader::SectionCount>(0, 40); }, false},
      {"base length", [](BuiltDocument& d) { d.patch<StyleTable::BaseLength>(d.tableOffset, 0xFFFF); },
       false},
      {"extra length A", [](BuiltDocument& d) { d.patch<StyleTable::ExtraLengthA>(d.tableOffset, 0xFFFF); },
       false},
      {"extra length B", [](BuiltDocument& d) { d.patch<StyleTable::ExtraLengthB>(d.tableOffset, 0xFFFF); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section name is "styles" (6 units), so its data length sits at 4 + 2 * 7.
    HostDocumentBuilder builder;
    if (c.withEntries) builder.entry(Bytes(4, 0));
    BuiltDocument doc = twoRecords(builder);
    // Proves that the document is accepted before the patch, so the refusal below can only come
    // from the corrupted length.
    ASSERT_EQ(locateCode(doc.bytes), FILTER_OK);
    c.corrupt(doc);
    EXPECT_EQ(locateCode(doc.bytes), FILTER_BAD_INPUT);
  }
}

// Cut anywhere before the end of the first record's fixed header, the document is refused;
// from there on it is accepted. Every cut runs on an exactly sized copy.
TEST(LocateStyleTable, EveryTruncationIsRefusedOrComplete) {
  for (const bool withEntries : {false, true}) {
    SCOPED_TRACE(withEntries ? "entries" : "sections");
    HostDocumentBuilder builder;
    builder.section(u"x", Bytes(3, 9));
    if (withEntries) builder.entry(Bytes(2, 0)).entry();
    const BuiltDocument doc = twoRecords(builder);
    // The second record is not needed: the table is located once the first record's fixed header
    // fits, although the count says two.
    const std::size_t needed = doc.recordOffsets[0] + RecordHeader::size;
    // Starts one byte past the bare export header, so shorter blocks are not part of this test.
    for (std::size_t size = layout::ExportHeader::size + 1; size <= doc.bytes.size(); ++size) {
      const Bytes cut(doc.bytes.begin(), doc.bytes.begin() + static_cast<std::ptrdiff_t>(size));
      ASSERT_EQ(locateCode(cut), size < needed ? FILTER_BAD_INPUT : FILTER_OK) << "size " << size;
    }
  }
}

TEST(RecordAt, ChecksTheRecordAgainstTheBlock) {
  const BuiltDocument doc = HostDocumentBuilder().record(StyleRecord::paragraph(u"abc")).build();
  const std::size_t at = doc.recordOffsets[0];
  // The name "abc" takes three 16-bit units and a terminator, 4 * 2 = 8 bytes after the fixed
  // header. The record is the last thing in the block, so one byte more would cross its end.
  const std::uint32_t trueSize = RecordHeader::size + 8;

  struct Case {
    std::uint32_t recordSize;
    bool accepted;
  };
  const Case cases[] = {
      {trueSize, true},
      {RecordHeader::size, true},       // a record may end before its name does
      {RecordHeader::size - 1, false},  // smaller than its own header
      {0, false},                       // would never step on
      {trueSize + 1, false},            // ends past the block
      {0xFFFFFFFFu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordSize);
    BuiltDocument patched = doc;
    patched.patch<RecordHeader::RecordSize>(at, c.recordSize);
    ExactBuffer copy(patched.bytes);
    const auto record = recordAt(copy.view(), at);
    ASSERT_EQ(record.has_value(), c.accepted);
    if (record) {
      // The view spans the size stored in the record, not the rest of the block, and the next
      // check shows that it points into the block instead of at a copy.
      EXPECT_EQ(record->size(), c.recordSize);
      EXPECT_EQ(record->data(), copy.view().data() + at);
    }
  }
  ExactBuffer copy(doc.bytes);
  // From this offset one byte too few is left for a record header, so recordSize must not be
  // trusted or the header read as whole.
  EXPECT_FALSE(recordAt(copy.view(), doc.bytes.size() - RecordHeader::size + 1));
  // Adding a header's size to this offset would wrap round to a small number, so a plain sum
  // compared with the block's size would let it through.
  EXPECT_FALSE(recordAt(copy.view(), SIZE_MAX));
}

}  // namespace
}  // namespace cssfilter
