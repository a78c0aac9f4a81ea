// The conversion object of one import call: decodes the CSS text, parses it, turns every
// distinct selector text into one style record, and hands the finished block to the host.
//
// Records are assembled in a staging buffer and reach the global memory block in batches
// of whole records; the record under construction always stays contiguous in the staging
// buffer, so its finished header is written back in place with one copy. Every header byte
// that no conversion sets is zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "format/byte_view.h"
#include "format/layout.h"
#include "model/flat_stylesheet.h"
#include "model/length.h"
#include "platform/global_memory.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {

// The low 16 bits of a twips or percentage value, for the host's 16-bit header and cell
// fields, which have no room for more.
constexpr std::uint16_t low16(std::int64_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value));
}
constexpr std::int16_t signedLow16(std::int64_t value) { return static_cast<std::int16_t>(low16(value)); }

class Importer {
 public:
  // Stores the arguments; nothing is examined before run(). The reserved arguments are
  // kept and never used.
  Importer(void* reserved1, void* reserved2, const void* cssText, platform::GlobalHandle* styleDocumentOut,
           void* reserved5, void* reserved6);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // The whole import; throws FilterFailure with the result code on failure. On success the
  // block's handle has been stored through styleDocumentOut and belongs to the caller; on
  // failure nothing has been stored there.
  void run();
  // Frees the partly built block and every buffer. Never throws; may run more than once.
  void release() noexcept;

  // Bytes the staging buffer starts with.
  static constexpr std::uint32_t kStagingCapacity = 64000;

  // The border summary of one style: which sides show a line, with what width.
  struct BorderSummary {
    bool someSideGiven = false;
    // Per side, in the order left, top, right, bottom; -1 when not given, 0 for a side that
    // is given but shows no line.
    std::array<std::int32_t, 4> widthsTwips = {-1, -1, -1, -1};
    std::uint32_t smallestWidthTwips = 0;
    // 0x1 left, 0x2 right, 0x4 top, 0x8 bottom, plus 0x20 single or 0x40 double line.
    std::uint32_t sideFlags = 0;
  };

 private:
  // The driver (importer.cpp).
  void decodeInput();
  void convertSelector(const flat::Selector& selector);
  void convertName(std::string_view text);
  // Whether a record of the current name has been written (and, when not, notes that one
  // is about to be).
  bool isDuplicateName(flat::StyleId style);
  void beginRecord();
  void append(const void* bytes, std::size_t length);
  void flush(bool final);
  void* lockBlock();
  void unlockBlock() noexcept;

  // Entries and header fields of the record under construction. Every entry starts with
  // the same five-field head, appended in one piece.
  void writeEntryHead(std::uint32_t size, std::uint32_t kind, std::uint32_t code, std::uint32_t valueType);
  void writeKeywordEntry(std::uint32_t kind, std::uint32_t code);
  void writeNumericEntry(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value);
  void writeDisplayEntry(std::uint32_t code);
  template <typename F>
  void setHeader(typename F::Type value) {
    MutableByteView(header_.data(), header_.size()).write<F>(value);
  }
  template <typename F>
  typename F::Type headerField() const {
    return *ByteView(header_.data(), header_.size()).read<F>();
  }
  void addAttributeFlags(std::uint32_t bits);
  void addParagraphAttributeFlags(std::uint32_t bits);

  // Value access on the current style (matched_): the merged text of a property (empty
  // when not declared), and its keyword by exact comparison (0 when it is none).
  std::string_view valueText(PropertyId id) const;
  ValueId valueId(PropertyId id) const {
    return matched_[id] == nullptr ? value::kUnknown : matched_[id]->keyword;
  }
  bool isDeclared(PropertyId id) const { return matched_[id] != nullptr; }
  // parseLength and parseColour of the merged value of a property. A long value is parsed
  // once and remembered by its declaration, so a long value read by thousands of records is
  // not read again by each.
  LengthValue lengthOf(PropertyId id);
  std::uint32_t colourOf(PropertyId id);
  // What the words of the merged text-decoration set: each field the last word touching it.
  struct Decoration {
    std::optional<std::uint8_t> underline, strikeOut;
  };
  Decoration decorationOf(PropertyId id);

  // Style records (convert_style.cpp).
  void convertStyle();
  bool hasCellProperty() const;
  void convertPageBreaks();

  // Character formatting (convert_character.cpp).
  void convertCharacter();
  void setFontName(std::string_view face);

  // Paragraph formatting, lists and boxes (convert_paragraph.cpp).
  void convertParagraph();
  void convertList();
  BorderSummary summariseBorders();
  void convertMargins();
  // The margins, then width, height, position and offsets: the part of a paragraph's
  // conversion that a table cell makes after its cell block.
  void convertMarginsAndBoxes();
  void convertWidth();
  void convertHeight();
  void convertPosition();
  void convertOffsets();
  void convertFloat();
  void writeBoxValue(std::uint32_t kind, PropertyId id);

  // Table-cell formatting (convert_table_cell.cpp).
  void convertTableCell();

  void* reserved1_;
  void* reserved2_;
  const void* input_;  // the caller's text, as given; read only by decodeInput
  platform::GlobalHandle* styleDocumentOut_;
  void* reserved5_;
  void* reserved6_;

  platform::GlobalHandle block_ = nullptr;
  void* lockedBlock_ = nullptr;
  // Written in this order as the 16-byte block header.
  std::uint32_t blockSize_ = layout::ImportHeader::size;
  std::uint32_t firstRecordOffset_ = layout::kFirstRecordOffset;
  std::uint32_t documentConstant_ = layout::kDocumentConstant;
  std::int32_t recordCount_ = 0;
  std::size_t blockCapacity_ = 0;  // bytes allocated; grows geometrically, trimmed at the end

  std::array<unsigned char, layout::RecordHeader::size> header_{};
  std::array<unsigned char, layout::AttributeEntry::headSize> entry_{};

  std::unique_ptr<flat::Stylesheet> stylesheet_;
  std::string copiedText_;  // the 8-bit text to read: the caller's as read, or converted
  std::unique_ptr<unsigned char[]> staging_;
  std::size_t stagingCapacity_ = 0;
  std::size_t stagingUsed_ = 0;
  std::size_t recordStart_ = 0;  // offset of the record under construction in staging_
  std::size_t recordLength_ = 0;

  std::string nameText_;     // the current name, zero-terminated for the conversion
  std::u16string nameWide_;  // the current name in UTF-16, terminating zero unit included
  std::uint32_t nameBytes_ = 0;
  bool tableMode_ = false;

  // The current style's merged declarations. They point into the style sheet rather than
  // copying values, so a long value shared by many selectors costs its length once, and
  // merging per-rule tables keeps each record's cost to the properties of its rules.
  flat::MatchedStyle matched_;
  std::unordered_map<const flat::Declaration*, LengthValue> parsedLengths_;
  std::unordered_map<const flat::Declaration*, std::uint32_t> parsedColours_;
  std::unordered_map<const flat::Declaration*, Decoration> parsedDecorations_;

  // Per style: whether the first of its selectors has been converted (then a record of its
  // name exists, or existed under another style of the same UTF-16 name).
  std::vector<bool> styleSeen_;
  // The UTF-16 names written so far that hold a unit from 0x80 or are empty. A text of
  // ASCII characters converts to the same characters in every code page and nothing else
  // converts to those, so two such names are the same name exactly when they are the same
  // style; only the others, which distinct texts may share (a failed conversion gives the
  // empty name), are compared as UTF-16.
  std::unordered_set<std::u16string> writtenNames_;
};

}  // namespace cssfilter
