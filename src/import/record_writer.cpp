// The import document's writer: block growth, record headers and entry heads.
#include "import/record_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "format/filter_failure.h"
#include "platform/invariant.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;

// Moveable memory is reached through a handle that must be locked to get an address, so growth may
// change the address but the writer can always find the block again. Zero-init also applies to the
// bytes a reallocation adds.
constexpr unsigned kBlockFlags = platform::kGlobalMoveable | platform::kGlobalZeroInit;
// The block header holds the size in 32 bits.
constexpr std::size_t kLargestBlock = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void RecordWriter::beginRecord(const void* name, std::uint32_t nameBytes) {
  ++recordCount_;
  reserve(RecordHeader::size);
  // Kept as an offset, not a pointer, because appending the name or entries may move the block
  // before endRecord comes back to this place.
  recordStart_ = size_;
  size_ += RecordHeader::size;  // the header goes here when the record ends
  header_.fill(0);
  CSSFILTER_ASSERT(nameBytes <= 0xFFFF && "the name length field has 16 bits");
  setHeader<RecordHeader::NameLength>(static_cast<std::uint16_t>(nameBytes));
  setHeader<RecordHeader::TextColour>(layout::kTextColourNotSet);
  setHeader<RecordHeader::BackColour>(layout::kBackColourNotSet);
  append(name, nameBytes);
}

void RecordWriter::append(const void* bytes, std::size_t length) {
  if (length == 0) return;
  // Growing may move the block, so data_ is read only after this call, and `bytes` must not point
  // into the block itself.
  reserve(length);
  std::memcpy(data_ + size_, bytes, length);
  size_ += length;
}

void RecordWriter::endRecord() {
  // The size counts the header, the name and every entry appended since beginRecord.
  setHeader<RecordHeader::RecordSize>(static_cast<std::uint32_t>(size_ - recordStart_));
  std::memcpy(data_ + recordStart_, header_.data(), header_.size());
}

void RecordWriter::reserve(std::size_t more) {
  // Before the first allocation capacity_ is 0 and size_ already counts the block header, so the
  // unsigned difference wraps to a huge number; the null test is what sends that case on to
  // allocate.
  if (more <= capacity_ - size_ && block_ != nullptr) return;
  // Compared by subtraction so that a huge `more` cannot overflow the sum.
  if (more > kLargestBlock - size_) failWith(FILTER_OUT_OF_MEMORY);
  const std::size_t needed = size_ + more;
  // With 65,536 bytes of capacity, 65,000 used and 1,000 more wanted, 66,000 are needed and
  // doubling gives 131,072. A request larger than the doubled size gets exactly what it needs.
  const std::size_t capacity = std::max({needed, std::min(2 * capacity_, kLargestBlock), kFirstCapacity});
  if (block_ == nullptr) {
    // The first 16 bytes stay zero until the block header is written at the end.
    block_ = platform::globalAlloc(kBlockFlags, capacity);
    if (block_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  } else {
    // A locked block may not be moved. If the reallocation then fails, data_ is already null, so
    // release() frees the block without unlocking it twice.
    unlock();
    platform::GlobalHandle grown = platform::globalReAlloc(block_, capacity, kBlockFlags);
    if (grown == nullptr) failWith(FILTER_OUT_OF_MEMORY);  // the old block stays ours and is freed
    block_ = grown;
  }
  capacity_ = capacity;
  lock();
}

platform::GlobalHandle RecordWriter::finish() {
  if (block_ == nullptr) {
    // No record: the document is its header alone.
    block_ = platform::globalAlloc(kBlockFlags, size_);
    if (block_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  } else {
    unlock();
    if (capacity_ != size_) {
      platform::GlobalHandle trimmed = platform::globalReAlloc(block_, size_, kBlockFlags);
      if (trimmed == nullptr) failWith(FILTER_OUT_OF_MEMORY);
      block_ = trimmed;
    }
  }
  capacity_ = size_;
  lock();
  MutableByteView document(data_, size_);
  document.write<layout::ImportHeader::BlockSize>(static_cast<std::uint32_t>(size_));
  document.write<layout::ImportHeader::FirstRecordOffset>(layout::kFirstRecordOffset);
  document.write<layout::ImportHeader::DocumentConstant>(layout::kDocumentConstant);
  document.write<layout::ImportHeader::RecordCount>(static_cast<std::uint32_t>(recordCount_));
  unlock();
  platform::GlobalHandle finished = block_;
  // Ownership has passed to the caller; without this the destructor would free the finished
  // document.
  block_ = nullptr;
  return finished;
}

void RecordWriter::release() noexcept {
  if (block_ == nullptr) return;
  unlock();
  platform::globalFree(block_);
  block_ = nullptr;
}

void RecordWriter::lock() {
  data_ = static_cast<unsigned char*>(platform::globalLock(block_));
  if (data_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
}

void RecordWriter::unlock() noexcept {
  // A null data_ means not locked, which keeps lock and unlock calls paired.
  if (data_ == nullptr) return;
  platform::globalUnlock(block_);
  data_ = nullptr;
}

void RecordWriter::writeEntryHead(std::uint32_t size, std::uint32_t kind, std::uint32_t code,
                                  std::uint32_t valueType) {
  using layout::AttributeEntry;
  // entry_ is reused for every entry; all five fields are written each time, so nothing of the
  // previous entry remains.
  MutableByteView entry(entry_.data(), entry_.size());
  entry.write<AttributeEntry::Size>(size);
  entry.write<AttributeEntry::Kind>(kind);
  entry.write<AttributeEntry::Code>(code);
  entry.write<AttributeEntry::ValueType>(valueType);
  entry.write<AttributeEntry::Reserved>(0);
  append(entry_.data(), entry_.size());
}

void RecordWriter::writeKeywordEntry(std::uint32_t kind, std::uint32_t code) {
  writeEntryHead(layout::AttributeEntry::kKeywordSize, kind, code, 0);
}

// The unit takes the head's code field and the value follows as four bytes, low byte first: 240
// becomes F0 00 00 00.
void RecordWriter::writeNumericEntry(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value) {
  using layout::AttributeEntry;
  writeEntryHead(AttributeEntry::kNumericSize, kind, unitCode, AttributeEntry::kNumericValueType);
  unsigned char payload[4];
  storeLittleEndian<std::int32_t>(payload, value);
  append(payload, sizeof payload);
}

void RecordWriter::addAttributeFlags(std::uint32_t bits) {
  // Bits accumulate over the record: 0x1 and then 0x4 leave 0x5. beginRecord clears them for the
  // next one.
  setHeader<RecordHeader::AttributeFlags>(headerField<RecordHeader::AttributeFlags>() | bits);
}

void RecordWriter::addParagraphAttributeFlags(std::uint32_t bits) {
  setHeader<RecordHeader::ParagraphAttributeFlags>(headerField<RecordHeader::ParagraphAttributeFlags>() |
                                                   bits);
}

}  // namespace cssfilter
