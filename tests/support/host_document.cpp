// Building host documents for tests.
#include "support/host_document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace cssfilter::testing {
namespace {

using RecordHeader = layout::RecordHeader;

// Builds the bytes of host documents and places them in global blocks. StyleRecord gathers header
// fields, a name and trailing bytes, which bytes() lays out as one record. HostDocumentBuilder
// collects sections, entries and records through chained calls; build() writes them in that order,
// then patches the header and table fields once the offsets are known, and returns those offsets
// with the bytes. Overrides let a stored length or count differ from the true one. GlobalBlock
// owns the handle it allocates and frees it when destroyed.
void appendUnits(Bytes& out, std::u16string_view text) {
  for (const char16_t unit : text) {
    out.push_back(static_cast<unsigned char>(unit & 0xFF));
    out.push_back(static_cast<unsigned char>(unit >> 8));
  }
}

void appendU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

// Low byte first: 0x00010002 is appended as 02 00 01 00.
void appendU32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Shared by paragraph() and character(), which differ only in the kind. Both colours start as not
// set, and name() also fills in NameLength.
StyleRecord styleOfKind(std::uint16_t kind, std::u16string_view name) {
  StyleRecord record;
  record.set<RecordHeader::StyleKind>(kind)
      .set<RecordHeader::ListType>(1)
      .set<RecordHeader::TextColour>(layout::kTextColourNotSet)
      .set<RecordHeader::BackColour>(layout::kBackColourNotSet)
      .name(name);
  return record;
}

}  // namespace

StyleRecord::StyleRecord() : header_(RecordHeader::size, 0) {}

StyleRecord StyleRecord::paragraph(std::u16string_view name) {
  return styleOfKind(layout::kParagraphStyle, name);
}

StyleRecord StyleRecord::character(std::u16string_view name) {
  return styleOfKind(layout::kCharacterStyle, name);
}

StyleRecord& StyleRecord::name(std::u16string_view name) {
  // NameLength counts bytes including the terminator. 0x7FFE units give 2 * 0x7FFE + 2 = 0xFFFE,
  // which still fits 16 bits; one unit more would give 0x10000 and be stored as 0.
  if (name.size() > 0x7FFE) throw std::length_error("style name too long for nameLength");
  name_.assign(name);
  return set<RecordHeader::NameLength>(static_cast<std::uint16_t>(2 * name.size() + 2));
}

StyleRecord& StyleRecord::faceName(std::string_view face) {
  // Both fields are cleared first, so a shorter name leaves nothing of a longer one set earlier.
  std::fill_n(header_.begin() + RecordHeader::faceNameOffset, RecordHeader::faceNameBytes, 0);
  std::fill_n(header_.begin() + RecordHeader::faceNameWideOffset, 2 * RecordHeader::faceNameWideUnits, 0);
  const std::size_t bytes = std::min(face.size(), RecordHeader::faceNameBytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto byte = static_cast<unsigned char>(face[i]);
    header_[RecordHeader::faceNameOffset + i] = byte;
    // The byte becomes the low half of a 16-bit unit, and the high half keeps the zero from the
    // clearing: 'A' is stored as 41 00.
    header_[RecordHeader::faceNameWideOffset + 2 * i] = byte;
  }
  return *this;
}

StyleRecord& StyleRecord::trailing(Bytes bytes) {
  trailing_ = std::move(bytes);
  return *this;
}

StyleRecord& StyleRecord::recordSizeOverride(std::uint32_t recordSize) {
  recordSize_ = recordSize;
  return *this;
}

Bytes StyleRecord::bytes() const {
  Bytes out = header_;
  // A record that was never named has no name part at all, not even a terminator. name(u"") sets
  // NameLength to 2, so its two zero bytes are written.
  if (!name_.empty() || get<RecordHeader::NameLength>() != 0) {
    appendUnits(out, name_);
    appendU16(out, 0);
  }
  out.insert(out.end(), trailing_.begin(), trailing_.end());
  // Filled in last, when the full length is known. An override changes only this stored field, not
  // the number of bytes.
  const std::uint32_t size = recordSize_.value_or(static_cast<std::uint32_t>(out.size()));
  MutableByteView(out.data(), out.size()).write<RecordHeader::RecordSize>(size);
  return out;
}

HostDocumentBuilder& HostDocumentBuilder::version(std::uint16_t version) {
  version_ = version;
  return *this;
}

HostDocumentBuilder& HostDocumentBuilder::section(std::u16string_view name, Bytes data) {
  sections_.push_back({std::u16string(name), std::move(data)});
  return *this;
}

HostDocumentBuilder& HostDocumentBuilder::entry(Bytes variableData) {
  entries_.push_back(std::move(variableData));
  return *this;
}

// build() adds the three lengths to place the first record, and it is there that a sum too small
// for the table header is rejected.
HostDocumentBuilder& HostDocumentBuilder::recordPlacement(std::uint16_t baseLength,
                                                          std::uint16_t extraLengthA,
                                                          std::uint16_t extraLengthB) {
  baseLength_ = baseLength;
  extraLengthA_ = extraLengthA;
  extraLengthB_ = extraLengthB;
  return *this;
}

HostDocumentBuilder& HostDocumentBuilder::tableLength(std::uint32_t tableLength) {
  tableLength_ = tableLength;
  return *this;
}

HostDocumentBuilder& HostDocumentBuilder::styleCount(std::uint16_t styleCount) {
  styleCount_ = styleCount;
  return *this;
}

HostDocumentBuilder& HostDocumentBuilder::record(const StyleRecord& record) {
  // Taken before the bytes are appended, and relative to records_; build() adds the place where
  // the records begin.
  recordStarts_.push_back(records_.size());
  const Bytes bytes = record.bytes();
  records_.insert(records_.end(), bytes.begin(), bytes.end());
  ++recordCount_;
  return *this;
}

HostDocumentBuilder& HostDocumentBuilder::rawRecords(const Bytes& records, std::uint16_t count) {
  // Step through them by recordSize so that recordOffsets stays true.
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < count && at < records.size(); ++i) {
    recordStarts_.push_back(records_.size() + at);
    const auto size = ByteView(records.data(), records.size()).read<RecordHeader::RecordSize>(at);
    // A size that cannot be read, or a size of 0 that would keep the walk in place, ends it. The
    // start of that record is already noted, so it still gets an offset.
    if (!size || *size == 0) break;
    at += *size;
  }
  records_.insert(records_.end(), records.begin(), records.end());
  // Adds count as given even if the walk ended early, so StyleCount can claim more records than
  // the bytes hold.
  recordCount_ = static_cast<std::uint16_t>(recordCount_ + count);
  return *this;
}

BuiltDocument HostDocumentBuilder::build() const {
  using layout::ExportHeader;
  using layout::StyleTable;
  BuiltDocument doc;
  Bytes& out = doc.bytes;
  out.assign(ExportHeader::size, 0);

  std::vector<Section> sections = sections_;
  if (sections.empty()) sections.push_back({u"styles", {}});
  for (const Section& section : sections) {
    doc.sectionOffsets.push_back(out.size());
    // The tag fills the high 16 bits and the name's length in units, without its terminator, the
    // low 16: "styles" gives 6.
    appendU32(out, (std::uint32_t{layout::NamedSection::kTagHigh} << 16) |
                       static_cast<std::uint16_t>(section.name.size()));
    appendUnits(out, section.name);
    appendU16(out, 0);
    appendU32(out, static_cast<std::uint32_t>(section.data.size()));
    out.insert(out.end(), section.data.begin(), section.data.end());
  }
  const std::size_t entryStart = out.size();
  for (const Bytes& variable : entries_) {
    doc.entryOffsets.push_back(out.size());
    Bytes fixed(layout::FixedEntry::size, 0);
    MutableByteView(fixed.data(), fixed.size())
        .write<layout::FixedEntry::VariableLength>(static_cast<std::uint32_t>(variable.size()));
    out.insert(out.end(), fixed.begin(), fixed.end());
    out.insert(out.end(), variable.begin(), variable.end());
  }

  doc.tableOffset = out.size();
  // Lengths of 20, 4 and 0 put the first record 24 bytes after firstRecordBase.
  const std::size_t recordsAt = StyleTable::firstRecordBase + baseLength_ + extraLengthA_ + extraLengthB_;
  // The table fields are written over the buffer further down, so records starting before the end
  // of StyleCount would be overwritten.
  if (recordsAt < StyleTable::StyleCount::end)
    throw std::invalid_argument("records would overlap the style table header; patch the lengths instead");
  out.resize(doc.tableOffset + recordsAt, 0);
  for (const std::size_t start : recordStarts_)
    doc.recordOffsets.push_back(doc.tableOffset + recordsAt + start);
  out.insert(out.end(), records_.begin(), records_.end());

  // Taken only after the last insert, because growing the buffer may move it and leave an earlier
  // view dangling.
  const MutableByteView view(out.data(), out.size());
  view.write<ExportHeader::Version>(version_);
  view.write<ExportHeader::SectionCount>(static_cast<std::uint16_t>(sections.size()));
  view.write<ExportHeader::SectionOffset>(static_cast<std::uint32_t>(ExportHeader::size));
  view.write<ExportHeader::EntryCount>(static_cast<std::uint16_t>(entries_.size()));
  view.write<ExportHeader::EntryOffset>(entries_.empty() ? 0 : static_cast<std::uint32_t>(entryStart));
  // The table is the last part of the document, so its length runs from tableOffset to the end.
  const auto trueLength = static_cast<std::uint32_t>(out.size() - doc.tableOffset);
  view.write<StyleTable::TableLength>(tableLength_.value_or(trueLength), doc.tableOffset);
  view.write<StyleTable::BaseLength>(baseLength_, doc.tableOffset);
  view.write<StyleTable::ExtraLengthA>(extraLengthA_, doc.tableOffset);
  view.write<StyleTable::ExtraLengthB>(extraLengthB_, doc.tableOffset);
  view.write<StyleTable::StyleCount>(styleCount_.value_or(recordCount_), doc.tableOffset);
  return doc;
}

GlobalBlock::GlobalBlock(const Bytes& bytes)
    : handle_(platform::globalAlloc(platform::kGlobalMoveable, bytes.size())) {
  if (handle_ == nullptr) throw std::bad_alloc();
  void* data = platform::globalLock(handle_);
  if (data == nullptr) throw std::runtime_error("cannot lock a new global block");
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  platform::globalUnlock(handle_);
}

GlobalBlock::~GlobalBlock() { platform::globalFree(handle_); }

Bytes GlobalBlock::contents() const { return globalBlockContents(handle_); }

// Takes a lock and releases it again; globalUnlock then tells whether an earlier lock remains.
// With one lock held the count goes 1, 2, 1 and the result is true; with none it goes 0, 1, 0 and
// the result is false.
bool GlobalBlock::isLocked() const {
  if (platform::globalLock(handle_) == nullptr) throw std::runtime_error("cannot lock a global block");
  return platform::globalUnlock(handle_);
}

// Allocates exactly bytes.size() bytes, without the spare capacity a vector may have, so a memory
// checker can notice a read just past the end.
ExactBuffer::ExactBuffer(const Bytes& bytes) : size_(bytes.size()), data_(new unsigned char[bytes.size()]) {
  std::copy(bytes.begin(), bytes.end(), data_.get());
}

// Copies the bytes while the lock is held, so the result stays valid after the block is resized or
// freed.
Bytes globalBlockContents(platform::GlobalHandle block) {
  const std::size_t size = platform::globalSize(block);
  const void* data = platform::globalLock(block);
  if (data == nullptr) throw std::runtime_error("cannot lock a global block");
  Bytes bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  platform::globalUnlock(block);
  return bytes;
}

}  // namespace cssfilter::testing
