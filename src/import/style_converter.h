// The conversion of one merged style into the header fields and entries of its record:
// the display value decides the kind of host style and whether it is table-like; then the
// table-cell, paragraph, list and character conversions write what they read, in the order
// their entries appear in the record, and the page-break entries close it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "format/layout.h"
#include "import/record_writer.h"
#include "model/flat_stylesheet.h"
#include "model/length.h"

namespace cssfilter {

// The low 16 bits of a twips or percentage value, for the host's 16-bit header and cell
// fields, which have no room for more.
constexpr std::uint16_t low16(std::int64_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value));
}
constexpr std::int16_t signedLow16(std::int64_t value) { return static_cast<std::int16_t>(low16(value)); }

// What the words of a text-decoration value set: each field the last word touching it.
struct Decoration {
  std::optional<std::uint8_t> underline, strikeOut;
};

// The results of reading long values, by declaration, kept across the records of one
// import: a long value read by thousands of records is read once.
struct ReadValues {
  std::unordered_map<const flat::Declaration*, LengthValue> lengths;
  std::unordered_map<const flat::Declaration*, std::uint32_t> colours;
  std::unordered_map<const flat::Declaration*, Decoration> decorations;
  std::unordered_map<const flat::Declaration*, std::int64_t> integers;
};

class StyleConverter {
 public:
  StyleConverter(const flat::MatchedStyle& style, RecordWriter& writer, ReadValues& readValues)
      : style_(style), writer_(writer), readValues_(readValues) {}

  // Writes the record's fields and entries for the style; the record has begun (its header
  // and name) and is ended by the caller.
  void convert();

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
  // Style records (convert_style.cpp).
  bool hasCellProperty() const;
  void convertPageBreaks();
  void writeDisplayEntry(std::uint32_t code);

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

  // Value access on the style: the merged text of a property (empty when not declared),
  // and its keyword by exact comparison (0 when it is none).
  std::string_view valueText(PropertyId id) const;
  ValueId valueId(PropertyId id) const {
    return style_[id] == nullptr ? value::kUnknown : style_[id]->keyword();
  }
  bool isDeclared(PropertyId id) const { return style_[id] != nullptr; }
  // parseLength, parseColour, the text-decoration words and the decimal integer (saturated
  // at 2^31; `undeclared` when the property is not declared) of the merged value of a
  // property. Every value a conversion reads is read through these, and a long value is
  // read once per import (ReadValues), however many styles share it.
  LengthValue lengthOf(PropertyId id);
  std::uint32_t colourOf(PropertyId id);
  Decoration decorationOf(PropertyId id);
  std::int64_t integerOf(PropertyId id, std::int64_t undeclared);

  // The writer's header and entries.
  template <typename F>
  void setHeader(typename F::Type value) {
    writer_.setHeader<F>(value);
  }
  template <typename F>
  typename F::Type headerField() const {
    return writer_.headerField<F>();
  }
  void addAttributeFlags(std::uint32_t bits) { writer_.addAttributeFlags(bits); }
  void addParagraphAttributeFlags(std::uint32_t bits) { writer_.addParagraphAttributeFlags(bits); }
  void writeKeywordEntry(std::uint32_t kind, std::uint32_t code) { writer_.writeKeywordEntry(kind, code); }
  void writeNumericEntry(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value) {
    writer_.writeNumericEntry(kind, unitCode, value);
  }

  const flat::MatchedStyle& style_;
  RecordWriter& writer_;
  ReadValues& readValues_;
  bool tableMode_ = false;
};

}  // namespace cssfilter
