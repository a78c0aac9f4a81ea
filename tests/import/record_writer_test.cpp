// The record writer on its own: the block it hands over is exactly as long as what was
// written, whatever its growth, and a failed growth keeps nothing.
#include "import/record_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/filter_failure.h"
#include "platform/fault_injection.h"
#include "platform/global_memory.h"
#include "support/import_document.h"

namespace cssfilter::testing {
namespace {

using Fault = platform::fault::Operation;

// Copies the block's contents out and then frees it, so the handle must not be used afterwards.
// The size comes from the block itself, not from the writer, which lets the tests check it. If the
// lock fails, the result keeps that size but holds only zeros.
std::vector<unsigned char> take(platform::GlobalHandle block) {
  const std::size_t size = platform::globalSize(block);
  std::vector<unsigned char> bytes(size);
  if (const void* data = platform::globalLock(block)) {
    std::memcpy(bytes.data(), data, size);
    platform::globalUnlock(block);
  }
  platform::globalFree(block);
  return bytes;
}

ImportedDocument read(const std::vector<unsigned char>& bytes) {
  return readImportDocument(ByteView(bytes.data(), bytes.size()));
}

TEST(RecordWriter, RecordsEntriesAndTheBlockHeader) {
  RecordWriter writer;
  const char16_t first[] = u"p";
  // The size is in bytes and includes the terminator: u"p" is two 16-bit units, so 4.
  writer.beginRecord(first, sizeof first);
  writer.setHeader<layout::RecordHeader::FontWeight>(700);
  writer.addAttributeFlags(layout::attribute::kFontWeight);
  writer.writeKeywordEntry(layout::entry_kind::kFloat, layout::keyword_code::kLeft);
  writer.writeNumericEntry(layout::entry_kind::kWidth, layout::AttributeEntry::kUnitPercent, 50);
  writer.endRecord();
  const char16_t second[] = u"q";
  writer.beginRecord(second, sizeof second);
  writer.endRecord();
  const std::vector<unsigned char> bytes = take(writer.finish());

  const ImportedDocument doc = read(bytes);
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // problems found.
  EXPECT_EQ(doc.problems, std::vector<std::string>{});
  EXPECT_EQ(doc.blockSize, bytes.size());
  // Fatal on a mismatch, because the lines below index records 0 and 1.
  ASSERT_EQ(doc.recordCount, 2u);
  EXPECT_EQ(doc.records[0].name, u"p");
  EXPECT_EQ(doc.records[0].fontWeight, 700);
  EXPECT_EQ(
      doc.records[0].entries,
      (std::vector<ImportedEntry>{
          ImportedEntry::keyword(layout::entry_kind::kFloat, layout::keyword_code::kLeft),
          ImportedEntry::numeric(layout::entry_kind::kWidth, layout::AttributeEntry::kUnitPercent, 50)}));
  EXPECT_EQ(doc.records[1].name, u"q");
  // Nothing was set between begin and end of this record, so the value read here is the one a
  // record starts with.
  EXPECT_EQ(doc.records[1].textColour, layout::kTextColourNotSet);
}

TEST(RecordWriter, NoRecordGivesTheHeaderAlone) {
  RecordWriter writer;
  const std::vector<unsigned char> bytes = take(writer.finish());
  ASSERT_EQ(bytes.size(), layout::ImportHeader::size);
  EXPECT_EQ(read(bytes).recordCount, 0u);
}

TEST(RecordWriter, ARecordLongerThanTheFirstCapacityEndsExactlySized) {
  RecordWriter writer;
  // The longest name the 16-bit name length holds: with the headers it passes 64 KiB.
  const std::u16string name(32766, u'n');
  // Guards the test's premise: with a larger first capacity the record would fit and no growth
  // would be exercised. The name takes (32766 + 1) * 2 = 65534 bytes; one more unit would make
  // 65536, past the 16-bit limit of 65535.
  ASSERT_GT(layout::ImportHeader::size + layout::RecordHeader::size + (name.size() + 1) * 2,
            RecordWriter::kFirstCapacity);
  writer.beginRecord(name.c_str(), static_cast<std::uint32_t>((name.size() + 1) * 2));
  writer.endRecord();
  const std::vector<unsigned char> bytes = take(writer.finish());
  EXPECT_EQ(bytes.size(), layout::ImportHeader::size + layout::RecordHeader::size + (name.size() + 1) * 2);
  EXPECT_EQ(read(bytes).problems, std::vector<std::string>{});
}

// The filler alone is as large as the first capacity and a record has already been begun, so the
// append cannot fit and has to grow the block.
TEST(RecordWriter, AFailedGrowthThrowsOutOfMemoryAndReleaseFreesTheBlock) {
  RecordWriter writer;
  const std::vector<unsigned char> filler(RecordWriter::kFirstCapacity, 0);
  writer.beginRecord(u"p", 4);
  // Armed only after beginRecord, so that the reallocation made to fail is the one in append.
  platform::fault::failNth(Fault::ReAlloc, 1);
  try {
    writer.append(filler.data(), filler.size());
    ADD_FAILURE() << "the growth did not fail";
  } catch (const FilterFailure& failure) {
    EXPECT_EQ(failure.code, FILTER_OUT_OF_MEMORY);
  }
  // Disarms the fault before the cleanup, so that it cannot reach later calls or other tests.
  platform::fault::reset();
  writer.release();
  writer.release();  // a second release finds nothing to free
}

}  // namespace
}  // namespace cssfilter::testing
