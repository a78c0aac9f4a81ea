// The writer of an import-form style document: records written straight into the global
// memory block, which grows geometrically (a bounded number of copies in all, whatever the
// size) and is cut to its exact size once, when the document is finished. The finished
// block is the same byte for byte however it grew.
//
// A record is written in one piece: its header is kept here while its name and entries
// are appended behind the space left for it, then put in place when the record ends.
// Every header byte that no conversion sets is zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/byte_view.h"
#include "format/layout.h"
#include "platform/global_memory.h"

namespace cssfilter {

class RecordWriter {
 public:
  RecordWriter() = default;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;
  ~RecordWriter() { release(); }

  // Starts a record with the header of a fresh one (name length `nameBytes`, colours not
  // set, all else zero), then its name. `nameBytes` must fit the 16-bit name length.
  void beginRecord(const void* name, std::uint32_t nameBytes);
  // Appends to the record under construction; throws FilterFailure with code 3 when the
  // block cannot grow (or would pass 4 GiB).
  void append(const void* bytes, std::size_t length);
  // Puts the header in place: the record is complete.
  void endRecord();
  // Makes room for `bytes` more bytes at once, so that a document whose size is roughly
  // known is not copied as it grows; throws FilterFailure with code 3 as append does.
  void reserveAhead(std::size_t bytes) { reserve(bytes); }

  // Entries: every one starts with the same five-field head.
  void writeEntryHead(std::uint32_t size, std::uint32_t kind, std::uint32_t code, std::uint32_t valueType);
  void writeKeywordEntry(std::uint32_t kind, std::uint32_t code);
  void writeNumericEntry(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value);

  // The header of the record under construction.
  template <typename F>
  void setHeader(typename F::Type value) {
    MutableByteView(header_.data(), header_.size()).write<F>(value);
  }
  template <typename F>
  typename F::Type headerField() const {
    return *ByteView(header_.data(), header_.size()).read<F>();
  }
  MutableByteView header() { return MutableByteView(header_.data(), header_.size()); }
  void addAttributeFlags(std::uint32_t bits);
  void addParagraphAttributeFlags(std::uint32_t bits);

  // Cuts the block to its size, writes the block header and hands the block over: the
  // caller owns it and the writer holds nothing. Throws FilterFailure with code 3.
  platform::GlobalHandle finish();
  // Frees the partly built block. Never throws; may run more than once.
  void release() noexcept;

  // The first capacity of the block; it doubles from there.
  static constexpr std::size_t kFirstCapacity = 65536;

 private:
  void reserve(std::size_t more);
  void lock();
  void unlock() noexcept;

  platform::GlobalHandle block_ = nullptr;
  unsigned char* data_ = nullptr;  // the locked block, or null
  std::size_t capacity_ = 0;
  std::size_t size_ = layout::ImportHeader::size;  // the block header comes first
  std::size_t recordStart_ = 0;
  std::int32_t recordCount_ = 0;
  std::array<unsigned char, layout::RecordHeader::size> header_{};
  std::array<unsigned char, layout::AttributeEntry::headSize> entry_{};
};

}  // namespace cssfilter
