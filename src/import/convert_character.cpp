// Character formatting: font face, size, weight, style, decoration and colours reach the
// character fields of the record header, each marked in attributeFlags; a size relative to
// the surrounding text becomes a relative font-size entry instead.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "import/style_converter.h"
#include "model/colour.h"
#include "model/length.h"
#include "platform/codepage.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;
namespace attribute = layout::attribute;

struct GenericFamily {
  std::string_view generic;
  std::string_view face;
};
// Compared byte for byte: "Serif" is a face name of its own.
constexpr std::array<GenericFamily, 5> kGenericFamilies = {{
    {"serif", "Times New Roman"},
    {"sans-serif", "Arial"},
    {"cursive", "Comic Sans MS"},
    {"fantasy", "Impact"},
    {"monospace", "Courier New"},
}};

std::string_view faceForFamily(std::string_view family) {
  for (const auto& entry : kGenericFamilies)
    if (entry.generic == family) return entry.face;
  return family;
}

// No code page takes more than four bytes for one UTF-16 unit, so the units the face field
// keeps come from this many leading bytes; converting only those keeps a huge family value
// from costing its whole length again in every record that uses it.
constexpr std::size_t kFaceBytesConverted = RecordHeader::faceNameWideUnits * 4 + 4;

}  // namespace

void StyleConverter::convertCharacter() {
  // Font family: the first piece of the comma-separated list, exactly as stored.
  // Only the first bytes of the piece can matter (no generic name is longer, and the face
  // fields keep fewer), so the comma is looked for only there.
  if (const std::string_view family = valueText(property::kFontFamily); !family.empty()) {
    const std::string_view head = family.substr(0, kFaceBytesConverted + 1);
    setFontName(faceForFamily(head.substr(0, head.find(','))));
  }

  // Font size: absolute lengths in the header (negated twips), relative sizes as an entry.
  if (!valueText(property::kFontSize).empty()) {
    const LengthValue length = lengthOf(property::kFontSize);
    if (isAbsoluteUnit(length.unit)) {
      const std::int64_t negated = -static_cast<std::int64_t>(lengthToTwips(length.number, length.unit));
      if (negated != 0) {
        // Heights beyond 16 bits keep their low 16 bits, as the host field has no more.
        setHeader<RecordHeader::FontHeight>(static_cast<std::int16_t>(static_cast<std::uint16_t>(negated)));
        addAttributeFlags(attribute::kFontHeight);
      }
    } else if (length.unit == LengthUnit::Em && length.number != 0) {
      writeNumericEntry(layout::entry_kind::kRelativeFontSize, layout::AttributeEntry::kUnitPercent,
                        truncateToInt32(length.number * 100));
    } else if (length.unit == LengthUnit::Percent && length.number != 0) {
      writeNumericEntry(layout::entry_kind::kRelativeFontSize, layout::AttributeEntry::kUnitPercent,
                        truncateToInt32(length.number));
    }
  }

  switch (valueId(property::kFontWeight)) {
    case value::kNormal:
    case value::kLighter:
    case value::kLight:
    case value::kN100:
    case value::kN200:
    case value::kN300:
    case value::kN400:
    case value::kN500:
      setHeader<RecordHeader::FontWeight>(400);
      addAttributeFlags(attribute::kFontWeight);
      break;
    case value::kBold:
    case value::kBolder:
    case value::kN600:
    case value::kN700:
    case value::kN800:
    case value::kN900:
      setHeader<RecordHeader::FontWeight>(700);
      addAttributeFlags(attribute::kFontWeight);
      break;
    default:
      break;
  }

  switch (valueId(property::kFontStyle)) {
    case value::kItalic:
      setHeader<RecordHeader::Italic>(1);
      addAttributeFlags(attribute::kItalic);
      break;
    case value::kNormal:
      setHeader<RecordHeader::Italic>(0);
      addAttributeFlags(attribute::kItalic);
      break;
    default:  // oblique has no host equivalent
      break;
  }

  // Text decoration: each field the last word that touches it; "none" touches both.
  const Decoration decoration = decorationOf(property::kTextDecoration);
  if (decoration.underline) {
    setHeader<RecordHeader::Underline>(*decoration.underline);
    addAttributeFlags(attribute::kUnderline);
  }
  if (decoration.strikeOut) {
    setHeader<RecordHeader::StrikeOut>(*decoration.strikeOut);
    addAttributeFlags(attribute::kStrikeOut);
  }

  if (!valueText(property::kColor).empty()) {
    if (const std::uint32_t value = colourOf(property::kColor); value != kNotAColour) {
      setHeader<RecordHeader::TextColour>(value);
      addAttributeFlags(attribute::kTextColour);
    }
  }
  if (!valueText(property::kBackgroundColor).empty()) {
    if (const std::uint32_t value = colourOf(property::kBackgroundColor); value != kNotAColour) {
      setHeader<RecordHeader::BackColour>(value);
      addAttributeFlags(attribute::kBackColour);
    }
  }
}

void StyleConverter::setFontName(std::string_view face) {
  // 32 bytes of ANSI text, zero-padded, with no terminator when the face fills them.
  const std::size_t narrowBytes = std::min(face.size(), RecordHeader::faceNameBytes);
  std::memset(writer_.header().data() + RecordHeader::faceNameOffset, 0, RecordHeader::faceNameBytes);
  if (narrowBytes != 0)
    std::memcpy(writer_.header().data() + RecordHeader::faceNameOffset, face.data(), narrowBytes);

  // The same face in UTF-16, 32 units, zero-padded.
  std::memset(writer_.header().data() + RecordHeader::faceNameWideOffset, 0,
              RecordHeader::faceNameWideUnits * 2);
  const std::string_view converted = face.substr(0, kFaceBytesConverted);
  if (!converted.empty()) {
    std::array<char16_t, kFaceBytesConverted> wide{};
    const int units = platform::ansiToWide(converted.data(), static_cast<int>(converted.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    const std::size_t kept =
        std::min(units > 0 ? static_cast<std::size_t>(units) : 0, RecordHeader::faceNameWideUnits);
    MutableByteView view(writer_.header().data(), writer_.header().size());
    for (std::size_t i = 0; i < kept; ++i)
      view.writeAt<std::uint16_t>(RecordHeader::faceNameWideOffset + 2 * i,
                                  static_cast<std::uint16_t>(wide[i]));
  }
  addAttributeFlags(attribute::kFaceName);
}

}  // namespace cssfilter
