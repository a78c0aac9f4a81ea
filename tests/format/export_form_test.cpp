// The walk of an export-form document to its style table and through its records, and the
// export's choice of records.
#include "format/export_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/layout.h"
#include "support/host_document.h"

namespace cssfilter::export_form {
namespace {

using layout::RecordHeader;
using layout::StyleTable;
using testing::BuiltDocument;
using testing::Bytes;
using testing::ExactBuffer;
using testing::HostDocumentBuilder;
using testing::StyleRecord;

// The walk of an exactly sized copy of `bytes`.
StyleTableWalk walkCopy(const Bytes& bytes) { return walkToStyleTable(ExactBuffer(bytes).view()); }

// Takes the builder by value, so a caller can pass in a chain that already holds its sections,
// entries or table changes; the two records go on last, which makes the style count 2 unless the
// caller has overridden it.
BuiltDocument twoRecords(HostDocumentBuilder builder = HostDocumentBuilder()) {
  return builder.record(StyleRecord::paragraph(u"p")).record(StyleRecord::character(u"em")).build();
}

TEST(WalkToStyleTable, FollowsTheNamedSections) {
  // The data lengths 7, 0 and 1 and the empty name make each section's offset depend on the
  // lengths read from the one before it.
  const BuiltDocument doc = twoRecords(HostDocumentBuilder()
                                           .section(u"fonts", Bytes(7, 0xAA))
                                           .section(u"", {})
                                           .section(u"colours", Bytes(1, 1)));
  ExactBuffer copy(doc.bytes);
  std::vector<std::size_t> sections;
  // The document has no fixed entries, so the second callback fails the test if the walk ever
  // takes that route.
  const StyleTableWalk walk = walkToStyleTable(
      copy.view(), [&](const SectionSpan& section) { sections.push_back(section.offset); },
      [](const FixedEntrySpan&) { ADD_FAILURE() << "no entries"; });
  ASSERT_FALSE(walk.error);
  EXPECT_EQ(sections, doc.sectionOffsets);
  EXPECT_TRUE(walk.holdsStyles);
  EXPECT_EQ(walk.firstRecordOffset, doc.recordOffsets[0]);
  EXPECT_EQ(walk.styleCount, 2);
}

TEST(WalkToStyleTable, FollowsTheFixedEntriesAndIgnoresTheSections) {
  // Data of 5 bytes, the default and 300 bytes give entries of unequal size, so a walk that
  // stepped by a fixed amount would miss the later offsets.
  BuiltDocument doc = twoRecords(HostDocumentBuilder().entry(Bytes(5, 0x11)).entry().entry(Bytes(300, 0x22)));
  // The sections are not looked at when there are entries, not even a broken one.
  doc.patch<layout::NamedSection::Tag>(doc.sectionOffsets[0], 0x00030000);
  ExactBuffer copy(doc.bytes);
  std::vector<std::size_t> entries;
  // The tag patched above has 3 in its high half, which the section route refuses; a walk without
  // an error therefore shows that the sections were passed over.
  const StyleTableWalk walk = walkToStyleTable(
      copy.view(), [](const SectionSpan&) { ADD_FAILURE() << "no sections"; },
      [&](const FixedEntrySpan& entry) { entries.push_back(entry.offset); });
  ASSERT_FALSE(walk.error);
  EXPECT_EQ(entries, doc.entryOffsets);
  EXPECT_EQ(walk.firstRecordOffset, doc.recordOffsets[0]);
}

TEST(WalkToStyleTable, PlacesTheFirstRecordByTheThreeLengths) {
  const BuiltDocument doc = twoRecords(HostDocumentBuilder().recordPlacement(100, 7, 3));
  const StyleTableWalk walk = walkCopy(doc.bytes);
  ASSERT_FALSE(walk.error);
  // 8 + 100 + 7 + 3 puts the record 118 bytes past the table's start. The three lengths differ, so
  // leaving one out or counting it twice changes the sum, and 118 is no multiple of 4, so rounding
  // up would show too.
  EXPECT_EQ(walk.firstRecordOffset, doc.tableOffset + 8 + 100 + 7 + 3);
  EXPECT_EQ(walk.firstRecordOffset, doc.recordOffsets[0]);
}

TEST(WalkToStyleTable, ShortTablesAndZeroCountsHoldNoStyles) {
  // The records are still in the document; only the length field says otherwise. Such a table is a
  // valid document without styles, so the walk reports no error and leaves holdsStyles false.
  for (const std::uint32_t tableLength : {0u, 1u, 48u}) {
    SCOPED_TRACE(tableLength);
    const BuiltDocument doc = twoRecords(HostDocumentBuilder().tableLength(tableLength));
    const StyleTableWalk walk = walkCopy(doc.bytes);
    EXPECT_FALSE(walk.error);
    EXPECT_FALSE(walk.holdsStyles);
  }
  // 49 is the smallest length that counts as holding styles, one more than the last refused value
  // in the loop.
  EXPECT_TRUE(walkCopy(twoRecords(HostDocumentBuilder().tableLength(49)).bytes).holdsStyles);
  const StyleTableWalk noCount = walkCopy(twoRecords(HostDocumentBuilder().styleCount(0)).bytes);
  EXPECT_FALSE(noCount.error);
  EXPECT_FALSE(noCount.holdsStyles);
}

TEST(WalkToStyleTable, RefusesASectionTagWithoutTwoInItsHighBits) {
  // The high half must equal 2 exactly: 3 would pass a test of that bit alone, and 0x8002 would
  // pass if the top bit were masked off.
  for (const std::uint32_t high : {0u, 1u, 3u, 0x8002u}) {
    SCOPED_TRACE(high);
    BuiltDocument doc = twoRecords(HostDocumentBuilder().section(u"a").section(u"b"));
    // The second section is damaged, so the walk has to get through the first one; the error then
    // carries the section's number counted from 1, its offset and the whole tag as read.
    doc.patch<layout::NamedSection::Tag>(doc.sectionOffsets[1], (high << 16) | 1u);
    const StyleTableWalk walk = walkCopy(doc.bytes);
    ASSERT_TRUE(walk.error);
    EXPECT_EQ(walk.error->part, Error::Part::SectionTag);
    EXPECT_EQ(walk.error->offset, doc.sectionOffsets[1]);
    EXPECT_EQ(walk.error->number, 2u);
    EXPECT_EQ(walk.error->value, (high << 16) | 1u);
  }
}

// Each length is made to point beyond the block; the walk must refuse the document
// before it reads there.
TEST(WalkToStyleTable, RefusesLengthsThatLeadOutsideTheBlock) {
  // The corrupting functions are plain pointers and cannot capture, so each finds its target
  // through the offsets of the document it is given. withEntries picks the route, since sections
  // are not looked at when there are entries.
  struct Case {
    const char* what;
    void (*corrupt)(BuiltDocument&);
    bool withEntries;
    Error::Part part;
  };
  const Case cases[] = {
      {"section offset",
       [](BuiltDocument& d) { d.patch<layout::ExportHeader::SectionOffset>(0, 0xFFFFFF00u); }, false,
       Error::Part::SectionOffset},
      {"section name length",
       [](BuiltDocument& d) { d.patch<layout::NamedSection::Tag>(d.sectionOffsets[0], 0x0002FFFFu); }, false,
       Error::Part::Section},
      {"section data length",
       [](BuiltDocument& d) { d.patch<Field<std::uint32_t, 4 + 2 * 7>>(d.sectionOffsets[0], 0xFFFFFFF0u); },
       false, Error::Part::Section},
      {"entry offset", [](BuiltDocument& d) { d.patch<layout::ExportHeader::EntryOffset>(0, 0x7FFFFFFFu); },
       true, Error::Part::EntryOffset},
      {"entry variable length",
       [](BuiltDocument& d) { d.patch<layout::FixedEntry::VariableLength>(d.entryOffsets[0], 0xFFFFFFFFu); },
       true, Error::Part::FixedEntry},
      {"entry count", [](BuiltDocument& d) { d.patch<layout::ExportHeader::EntryCount>(0, 500); }, true,
       Error::Part::FixedEntry},
      {"section count", [](BuiltDocument& d) { d.patch<layout::ExportHeader::SectionCount>(0, 40); }, false,
       Error::Part::SectionTag},
      {"base length", [](BuiltDocument& d) { d.patch<StyleTable::BaseLength>(d.tableOffset, 0xFFFF); }, false,
       Error::Part::FirstRecord},
      {"extra length A", [](BuiltDocument& d) { d.patch<StyleTable::ExtraLengthA>(d.tableOffset, 0xFFFF); },
       false, Error::Part::FirstRecord},
      {"extra length B", [](BuiltDocument& d) { d.patch<StyleTable::ExtraLengthB>(d.tableOffset, 0xFFFF); },
       false, Error::Part::FirstRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section name is "styles" (6 units), so its data length sits at 4 + 2 * 7.
    HostDocumentBuilder builder;
    // One entry is enough to switch the walk to the entries route, and it gives the entry cases an
    // entryOffsets[0] to patch.
    if (c.withEntries) builder.entry(Bytes(4, 0));
    BuiltDocument doc = twoRecords(builder);
    // The undamaged document must pass first, so that the error below can come only from the one
    // patched field.
    ASSERT_FALSE(walkCopy(doc.bytes).error);
    c.corrupt(doc);
    const StyleTableWalk walk = walkCopy(doc.bytes);
    ASSERT_TRUE(walk.error);
    EXPECT_EQ(walk.error->part, c.part);
  }
}

// Cut anywhere before the end of the first record's fixed header, the document is refused;
// from there on it is accepted. Every cut runs on an exactly sized copy.
TEST(WalkToStyleTable, EveryTruncationIsRefusedOrComplete) {
  for (const bool withEntries : {false, true}) {
    SCOPED_TRACE(withEntries ? "entries" : "sections");
    HostDocumentBuilder builder;
    builder.section(u"x", Bytes(3, 9));
    if (withEntries) builder.entry(Bytes(2, 0)).entry();
    const BuiltDocument doc = twoRecords(builder);
    // The walk needs the first record's fixed header whole but nothing after it: a cut at needed -
    // 1 is refused, one at needed is accepted.
    const std::size_t needed = doc.recordOffsets[0] + RecordHeader::size;
    for (std::size_t size = layout::ExportHeader::size + 1; size <= doc.bytes.size(); ++size) {
      const Bytes cut(doc.bytes.begin(), doc.bytes.begin() + static_cast<std::ptrdiff_t>(size));
      // Comparing the two conditions checks both directions at once, a missing error as well as an
      // unexpected one.
      ASSERT_EQ(walkCopy(cut).error.has_value(), size < needed) << "size " << size;
    }
  }
}

TEST(WalkRecords, ChecksEachRecordAgainstTheBlock) {
  const BuiltDocument doc = HostDocumentBuilder()
                                .record(StyleRecord::paragraph(u"p"))
                                .record(StyleRecord::paragraph(u"abc"))
                                .build();
  const std::size_t at = doc.recordOffsets[1];
  // The name "abc" takes 8 bytes: three units and a terminating zero of two bytes each. This
  // record is the last, so its true size ends exactly at the end of the block.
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
    // Each case patches its own copy, so no size carries over into the next case.
    BuiltDocument patched = doc;
    patched.patch<RecordHeader::RecordSize>(at, c.recordSize);
    ExactBuffer copy(patched.bytes);
    ViewSource source(copy.view());
    std::vector<std::size_t> seen;
    // The callback runs only for a record whose size has passed the checks, so a bad second record
    // leaves just number 1 in the list.
    const auto error = walkRecords(
        source, walkToStyleTable(copy.view()),
        [&](std::size_t number, RecordSpan record, const unsigned char* header) {
          seen.push_back(number);
          EXPECT_EQ(std::memcmp(header, copy.view().data() + record.offset, RecordHeader::size), 0);
        });
    const std::vector<std::size_t> expected =
        c.accepted ? std::vector<std::size_t>{1, 2} : std::vector<std::size_t>{1};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(error.has_value(), !c.accepted);
    if (error) {
      EXPECT_EQ(error->part, Error::Part::Record);
      EXPECT_EQ(error->offset, at);
      EXPECT_EQ(error->number, 2u);
      EXPECT_EQ(error->value, c.recordSize);
    }
  }
}

TEST(RecordChooser, NamelessOtherKindsAndTheFirstDefaultStyleAreNotWritten) {
  const auto p = layout::kParagraphStyle;
  // nameLength counts bytes including the terminating zero: 2 is an empty name, 4 is one letter
  // and 18 is the eight characters of "[Normal]".
  const struct {
    std::uint16_t nameLength, kind;
    std::u16string_view name;
    RecordChoice choice;
  } rows[] = {
      {2, p, u"", RecordChoice::NoName},
      {4, layout::style_kind::kUnclassified, u"x", RecordChoice::OtherKind},
      {4, 3, u"x", RecordChoice::OtherKind},
      {18, p, u"[Normal]", RecordChoice::DefaultStyle},
      {18, p, u"[NORMAL]", RecordChoice::Written},  // only the first one is the default style
      {18, layout::kCharacterStyle, u"[normal]", RecordChoice::Written},
      {4, p, u"x", RecordChoice::Written},
  };
  // One chooser serves all rows, and their order matters: it remembers that "[Normal]" was taken
  // as the default style, so the later "[NORMAL]" is written.
  RecordChooser chooser;
  for (const auto& row : rows) EXPECT_EQ(chooser.choose(row.nameLength, row.kind, row.name), row.choice);
  // A fresh chooser has seen no default style yet, so here it is the length alone, 8 instead of
  // 18, that keeps the name from matching.
  EXPECT_EQ(RecordChooser().choose(8, p, u"[NORMAL]"),
            RecordChoice::Written);  // a nameLength too short for it
}

}  // namespace
}  // namespace cssfilter::export_form
