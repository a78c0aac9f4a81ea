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
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "format/byte_view.h"
#include "format/layout.h"
#include "model/declaration.h"
#include "model/length.h"
#include "model/selector.h"
#include "model/stylesheet.h"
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
  void convertSelector(const Selector* selector);
  bool isDuplicateName() const;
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

  // The current style: for each property, the last declaration of it in the rules whose
  // selector reads exactly the name, rules in document order.
  void gatherDeclarations();
  // Per rule, the last value of each property it declares, made on first use.
  struct RuleValues {
    bool made = false;
    bool hasDeclarations = false;
    std::vector<std::pair<PropertyId, const std::string*>> values;
  };
  const RuleValues& valuesOfRule(std::size_t position);
  // Value access on the current style: the merged text of a property (empty when not
  // declared), and its keyword by exact comparison (0 when it is none).
  const std::string& valueText(PropertyId id) const;
  ValueId valueId(PropertyId id) const;
  bool isDeclared(PropertyId id) const;
  // parseLength and parseColour of a value text of the style sheet. A long text is parsed
  // once and remembered by its address (the style sheet keeps it for the whole run), so a
  // long value read by thousands of records is not read again by each.
  LengthValue lengthOf(const std::string& text);
  std::uint32_t colourOf(const std::string& text);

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
  void writeBoxValue(std::uint32_t kind, const std::string& text);

  // Table-cell formatting (convert_table_cell.cpp).
  void convertTableCell();

  void* reserved1_;
  void* reserved2_;
  const void* input_;              // the caller's text, as given; read only by decodeInput
  const char* cssText_ = nullptr;  // the 8-bit text that is parsed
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

  std::array<unsigned char, layout::RecordHeader::size> header_{};
  std::array<unsigned char, layout::AttributeEntry::headSize> entry_{};

  std::unique_ptr<Stylesheet> stylesheet_;
  std::unique_ptr<char[]> convertedText_;
  std::string copiedText_;  // the caller's text as read, terminator left out
  std::unique_ptr<unsigned char[]> staging_;
  std::size_t stagingCapacity_ = 0;
  std::size_t stagingUsed_ = 0;
  std::size_t recordStart_ = 0;  // offset of the record under construction in staging_
  std::size_t recordLength_ = 0;

  std::string nameText_;
  std::u16string nameWide_;  // terminating zero unit included
  std::uint32_t nameBytes_ = 0;
  bool tableMode_ = false;

  std::vector<RuleValues> ruleValues_;  // by rule position in the style sheet
  // The current style's merged values. They point into the style sheet's declarations
  // rather than copying them, so a long value shared by many selectors costs its length
  // once; merging per-rule tables keeps each record's cost to the properties of its rules,
  // however many declarations those rules repeat.
  bool hasDeclarations_ = false;
  std::array<const std::string*, property::kLast + 1> mergedValues_{};
  std::unordered_map<const std::string*, LengthValue> parsedLengths_;
  std::unordered_map<const std::string*, std::uint32_t> parsedColours_;

  // The UTF-16 names of the records written so far, so that a duplicate is found without
  // walking the records.
  std::unordered_set<std::u16string> writtenNames_;
};

}  // namespace cssfilter
