// Test fixtures for host documents: a builder for style records and one for export-form
// documents, and a global memory block that owns a copy of a document.
//
//   StyleRecord heading = StyleRecord::paragraph(u"Heading 1").faceName("Arial");
//   heading.set<layout::RecordHeader::FontHeight>(-320);
//   BuiltDocument doc = HostDocumentBuilder().record(heading).build();
//   GlobalBlock block(doc.bytes);            // exactly doc.bytes.size() bytes
//   QZ_Export(block.handle(), ...);
//
// The builder lays a document out consistently (every offset and length true); tests that
// need a broken document patch the built bytes at the offsets BuiltDocument reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_view.h"
#include "format/layout.h"
#include "platform/global_memory.h"

namespace cssfilter::testing {

using Bytes = std::vector<unsigned char>;

// One style record: the 274-byte header, the UTF-16 name with its terminating zero unit,
// and any bytes after the name (attribute entries of the import form, or padding).
class StyleRecord {
 public:
  // All header fields zero, no name.
  StyleRecord();
  // A style of that kind and name whose fields say "not set": no list (listType 1), no text
  // or background colour, every other field 0.
  static StyleRecord paragraph(std::u16string_view name);
  static StyleRecord character(std::u16string_view name);

  template <typename F>
  StyleRecord& set(typename F::Type value) {
    MutableByteView(header_.data(), header_.size()).write<F>(value);
    return *this;
  }
  template <typename F>
  typename F::Type get() const {
    return *ByteView(header_.data(), header_.size()).read<F>();
  }

  // The 274 header bytes, for a field chosen at run time.
  unsigned char* header() { return header_.data(); }

  // The name, written with its terminator; also sets nameLength to 2n + 2. A later
  // set<NameLength> changes only the field.
  StyleRecord& name(std::u16string_view name);
  // The face in faceName (at most 32 bytes, no terminator when it has 32) and, widened
  // byte by byte, in faceNameWide.
  StyleRecord& faceName(std::string_view face);
  // Bytes that follow the name inside the record.
  StyleRecord& trailing(Bytes bytes);
  // Writes this value as recordSize instead of the record's true length.
  StyleRecord& recordSizeOverride(std::uint32_t recordSize);

  // The record's bytes; recordSize is the true length unless overridden.
  Bytes bytes() const;

 private:
  Bytes header_;
  std::u16string name_;
  Bytes trailing_;
  std::optional<std::uint32_t> recordSize_;
};

// A built export-form document and where its parts ended up.
struct BuiltDocument {
  Bytes bytes;
  std::vector<std::size_t> sectionOffsets;
  std::vector<std::size_t> entryOffsets;
  std::size_t tableOffset = 0;
  std::vector<std::size_t> recordOffsets;

  // Overwrites one field of the layout placed at `base`.
  template <typename F>
  void patch(std::size_t base, typename F::Type value) {
    MutableByteView(bytes.data(), bytes.size()).write<F>(value, base);
  }
};

// Builds an export-form document: the 14-byte header, the named sections from offset 14,
// the fixed-size entries after them (if any), then the style table header and the records.
// Without any section() call the document has one section named "styles".
class HostDocumentBuilder {
 public:
  HostDocumentBuilder& version(std::uint16_t version);
  HostDocumentBuilder& section(std::u16string_view name, Bytes data = {});
  // A fixed-size entry with `variableData` after its 36 bytes. Once a document has
  // entries, its style table follows the last entry.
  HostDocumentBuilder& entry(Bytes variableData = {});
  // The three lengths that place the first record at table offset 8 + base + a + b; the
  // default is 40, 0, 0. The table header is padded to that offset, which must be 42 or more.
  HostDocumentBuilder& recordPlacement(std::uint16_t baseLength, std::uint16_t extraLengthA,
                                       std::uint16_t extraLengthB);
  // Written as tableLength instead of the length of the table header and records.
  HostDocumentBuilder& tableLength(std::uint32_t tableLength);
  // Written as styleCount instead of the number of records.
  HostDocumentBuilder& styleCount(std::uint16_t styleCount);
  HostDocumentBuilder& record(const StyleRecord& record);
  // Records made elsewhere (for example by an import), `count` of them back to back.
  HostDocumentBuilder& rawRecords(const Bytes& records, std::uint16_t count);

  BuiltDocument build() const;

 private:
  struct Section {
    std::u16string name;
    Bytes data;
  };
  std::uint16_t version_ = 1000;
  std::vector<Section> sections_;
  std::vector<Bytes> entries_;
  std::uint16_t baseLength_ = 40, extraLengthA_ = 0, extraLengthB_ = 0;
  std::optional<std::uint32_t> tableLength_;
  std::optional<std::uint16_t> styleCount_;
  Bytes records_;
  std::vector<std::size_t> recordStarts_;  // within records_
  std::uint16_t recordCount_ = 0;
};

// A movable global memory block that owns a copy of some bytes, exactly as large as they
// are, so that a read past the document's end is a read past the block's end.
class GlobalBlock {
 public:
  explicit GlobalBlock(const Bytes& bytes);
  ~GlobalBlock();
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  platform::GlobalHandle handle() const { return handle_; }
  Bytes contents() const;
  // True while someone holds a lock on the block; checked by one lock and unlock pair.
  bool isLocked() const;

 private:
  platform::GlobalHandle handle_;
};

// A heap copy of exactly the bytes' size, so that AddressSanitizer reports any read past
// its end (a vector may hold spare capacity behind its last byte).
class ExactBuffer {
 public:
  explicit ExactBuffer(const Bytes& bytes);
  ByteView view() const { return ByteView(data_.get(), size_); }

 private:
  std::size_t size_;
  std::unique_ptr<unsigned char[]> data_;
};

// The bytes of any global block (locked and unlocked again).
Bytes globalBlockContents(platform::GlobalHandle block);

}  // namespace cssfilter::testing
