// Style records to rules: the record walk, the reduction against the based-on record and
// the declarations each record yields.
#include "export/build_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "css/vocabulary.h"
#include "export/number_format.h"
#include "format/filter_failure.h"
#include "format/layout.h"
#include "format/style_table.h"
#include "model/model_factory.h"
#include "platform/codepage.h"

namespace cssfilter {
namespace {

using H = layout::RecordHeader;
namespace attribute = layout::attribute;
namespace paragraph_flag = layout::paragraph_flag;

// The records of the style table copied out of the host block, so that the reduction can
// change them, with the position of every record in the copy. Collecting the positions once
// lets a based-on record be found without stepping through the table again.
class WorkingTable {
 public:
  WorkingTable(ByteView document, const StyleTableLocation& location) {
    offsets_.reserve(location.recordCount);
    std::size_t position = location.firstRecordOffset;
    for (std::uint16_t i = 0; i < location.recordCount; ++i) {
      const auto record = recordAt(document, position);
      if (!record) failWith(FILTER_BAD_INPUT);
      offsets_.push_back(position - location.firstRecordOffset);
      position += record->size();
    }
    bytes_.assign(document.data() + location.firstRecordOffset, document.data() + position);
  }

  std::size_t count() const { return offsets_.size(); }
  std::size_t offset(std::size_t index) const { return offsets_[index]; }
  MutableByteView bytes() { return MutableByteView(bytes_.data(), bytes_.size()); }
  // The record at `index`, exactly its recordSize bytes.
  ByteView record(std::size_t index) const {
    const std::size_t end = index + 1 < offsets_.size() ? offsets_[index + 1] : bytes_.size();
    return ByteView(bytes_.data() + offsets_[index], end - offsets_[index]);
  }

 private:
  std::vector<unsigned char> bytes_;
  std::vector<std::size_t> offsets_;
};

// Every record in the working table holds its whole fixed header, so header reads cannot
// fail; the check stays as a guard.
template <typename F>
typename F::Type field(ByteView record) {
  const auto value = record.read<F>();
  if (!value) failWith(FILTER_BAD_INPUT);
  return *value;
}

// The style name up to its terminating zero unit, read from at most nameLength bytes and
// never beyond the record.
std::u16string styleNameOf(ByteView record) {
  const std::size_t available = record.size() - H::nameOffset;
  const std::size_t bytes = std::min<std::size_t>(field<H::NameLength>(record), available);
  std::u16string name;
  for (std::size_t at = H::nameOffset; at + 2 <= H::nameOffset + bytes; at += 2) {
    const auto unit = static_cast<char16_t>(*record.readAt<std::uint16_t>(at));
    if (unit == 0) break;
    name += unit;
  }
  return name;
}

// The 8-bit face name, up to its first zero byte and at most 32 bytes.
std::string faceNameOf(ByteView record) {
  std::string face;
  for (std::size_t i = 0; i < H::faceNameBytes; ++i) {
    const auto byte = *record.readAt<std::uint8_t>(H::faceNameOffset + i);
    if (byte == 0) break;
    face += static_cast<char>(byte);
  }
  return face;
}

// Letter case changes of the basic Latin letters only, as the host compares style names.
std::u16string lowerCaseBasicLatin(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::u16string upperCaseBasicLatin(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// Resets a field of the record at `record` when it equals the parent's; true when it did.
template <typename F>
bool resetIfInherited(MutableByteView table, std::size_t record, std::size_t parent, typename F::Type reset) {
  const auto own = table.read<F>(record);
  if (!own || own != table.read<F>(parent)) return false;
  table.write<F>(reset, record);
  return true;
}

// Removes from record `index` whatever merely repeats the record it is based on, as that
// record stands now: a based-on record earlier in the table has already been reduced.
void reduceAgainstParent(WorkingTable& table, std::size_t index) {
  const std::int16_t parentIndex = field<H::ParentIndex>(table.record(index));
  if (parentIndex <= 1 || static_cast<std::size_t>(parentIndex) > table.count()) return;
  const std::size_t parentPosition = static_cast<std::size_t>(parentIndex) - 1;
  // Styles based on the body style keep every value they spell out.
  if (lowerCaseBasicLatin(styleNameOf(table.record(parentPosition))) == u"body") return;

  const MutableByteView bytes = table.bytes();
  const std::size_t record = table.offset(index);
  const std::size_t parent = table.offset(parentPosition);
  std::uint32_t flags = *bytes.read<H::AttributeFlags>(record);
  const auto clearIf = [&flags](bool inherited, std::uint32_t bit) {
    if (inherited) flags &= ~bit;
  };

  clearIf(resetIfInherited<H::FontHeight>(bytes, record, parent, 0), attribute::kFontHeight);
  const std::string ownFace = faceNameOf(table.record(index));
  const std::string parentFace = faceNameOf(table.record(parentPosition));
  if (platform::compareAnsi(ownFace.c_str(), parentFace.c_str()) == 0) {
    std::memset(bytes.data() + record + H::faceNameOffset, 0, H::faceNameBytes);
    std::memset(bytes.data() + record + H::faceNameWideOffset, 0, 2 * H::faceNameWideUnits);
    flags &= ~attribute::kFaceName;
  }
  clearIf(resetIfInherited<H::FontWeight>(bytes, record, parent, 0), attribute::kFontWeight);
  clearIf(resetIfInherited<H::Italic>(bytes, record, parent, 0), attribute::kItalic);
  clearIf(resetIfInherited<H::Underline>(bytes, record, parent, 0), attribute::kUnderline);
  clearIf(resetIfInherited<H::StrikeOut>(bytes, record, parent, 0), attribute::kStrikeOut);
  clearIf(resetIfInherited<H::TextColour>(bytes, record, parent, layout::kTextColourNotSet),
          attribute::kTextColour);
  clearIf(resetIfInherited<H::BackColour>(bytes, record, parent, layout::kBackColourNotSetAlt),
          attribute::kBackColour);
  bytes.write<H::AttributeFlags>(flags, record);

  resetIfInherited<H::ParagraphFlags>(bytes, record, parent, 0);
  resetIfInherited<H::LeftIndent>(bytes, record, parent, 0);
  resetIfInherited<H::RightIndent>(bytes, record, parent, 0);
  resetIfInherited<H::FirstLineIndent>(bytes, record, parent, 0);
  resetIfInherited<H::SpaceBefore>(bytes, record, parent, 0);
  resetIfInherited<H::SpaceAfter>(bytes, record, parent, 0);
  resetIfInherited<H::LineSpacing>(bytes, record, parent, 0);
  resetIfInherited<H::BorderFlags>(bytes, record, parent, 0);
  resetIfInherited<H::BorderWidth>(bytes, record, parent, 0);
  resetIfInherited<H::BorderDistance>(bytes, record, parent, 0);
  resetIfInherited<H::ListType>(bytes, record, parent, 1);
  resetIfInherited<H::NumberingLevel>(bytes, record, parent, 0);
  resetIfInherited<H::ListWordA>(bytes, record, parent, 0);
  resetIfInherited<H::ListWordB>(bytes, record, parent, 0);
  resetIfInherited<H::ListWordC>(bytes, record, parent, 0);
  resetIfInherited<H::BulletWord>(bytes, record, parent, 0);
  resetIfInherited<H::BulletChar>(bytes, record, parent, 0);
  // Single spacing is what a based-on style implies anyway.
  if (*bytes.read<H::LineSpacing>(record) == 100) bytes.write<H::LineSpacing>(0, record);
}

// The selector text of a style name: its ANSI form with spaces as underscores. Raises
// FILTER_BAD_STYLE_NAME for a character that would change the meaning of the selector.
std::string selectorTextOf(const std::u16string& name) {
  std::string text;
  if (!name.empty()) {
    // The whole ANSI form is converted, even where a code page needs two bytes for one unit.
    const int units = static_cast<int>(name.size());
    const int needed = platform::wideToAnsi(name.data(), units, nullptr, 0);
    if (needed > 0) {
      text.resize(static_cast<std::size_t>(needed));
      text.resize(static_cast<std::size_t>(platform::wideToAnsi(name.data(), units, text.data(), needed)));
    }
  }
  if (text.find_first_of("#{}/@\\") != std::string::npos) failWith(FILTER_BAD_STYLE_NAME);
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

class DeclarationBuilder {
 public:
  explicit DeclarationBuilder(DeclarationList& list) : list_(list) {}
  void add(PropertyId id, std::string_view text) {
    list_.push_back(ModelFactory::instance().createDeclaration(id, text));
  }

 private:
  DeclarationList& list_;
};

std::string_view alignmentOf(std::uint16_t paragraphFlags) {
  switch (paragraphFlags & paragraph_flag::kAlignMask) {
    case paragraph_flag::kAlignRight:
      return "right";
    case paragraph_flag::kAlignCentre:
      return "center";
    case paragraph_flag::kAlignJustify:
      return "justify";
    default:
      return "left";
  }
}

std::string_view listStyleTypeOf(std::uint16_t listType, std::uint8_t bulletChar) {
  switch (listType) {
    case 3:
      return "decimal";
    case 4:
      return "lower-alpha";
    case 5:
      return "upper-alpha";
    case 6:
      return "upper-roman";
    case 7:
      return "lower-roman";
    default:
      break;
  }
  if (bulletChar == 0x6F) return "circle";
  if (bulletChar == 0x7F) return "square";
  return "disc";
}

struct Border {
  std::uint16_t bit;
  PropertyId width;
  PropertyId style;
};

void addParagraphDeclarations(ByteView record, int screenDpi, DeclarationBuilder& out) {
  const std::uint16_t flags = field<H::ParagraphFlags>(record);
  out.add(property::kTextAlign, alignmentOf(flags));
  if (flags & paragraph_flag::kKeepTogether) out.add(property::kPageBreakInside, "avoid");
  if (flags & paragraph_flag::kKeepWithNext) out.add(property::kPageBreakAfter, "avoid");
  if (flags & paragraph_flag::kPageBreak) out.add(property::kPageBreakAfter, "always");
  for (const auto& [bit, lines] :
       {std::pair{paragraph_flag::kWidows2, "2"}, std::pair{paragraph_flag::kWidows3, "3"},
        std::pair{paragraph_flag::kWidows4, "4"}}) {
    if (!(flags & bit)) continue;
    out.add(property::kWidows, lines);
    out.add(property::kOrphans, lines);
  }

  out.add(property::kMarginLeft, pointsText(field<H::LeftIndent>(record)));
  out.add(property::kMarginRight, pointsText(field<H::RightIndent>(record)));
  out.add(property::kMarginTop, pointsText(field<H::SpaceBefore>(record)));
  out.add(property::kMarginBottom, pointsText(field<H::SpaceAfter>(record)));

  const std::uint16_t lineSpacing = field<H::LineSpacing>(record);
  if (lineSpacing != 0)
    out.add(property::kLineHeight,
            (lineSpacing & 0x8000u) ? pointsText(lineSpacing & 0x7FFF) : percentText(lineSpacing));

  const std::uint16_t borders = field<H::BorderFlags>(record);
  const std::string width = pixelsText(field<H::BorderWidth>(record), screenDpi);
  const std::string_view lineStyle = (borders & 0x40u) ? "double" : "solid";
  static constexpr Border kBorders[] = {
      {0x01, property::kBorderLeftWidth, property::kBorderLeftStyle},
      {0x02, property::kBorderRightWidth, property::kBorderRightStyle},
      {0x04, property::kBorderTopWidth, property::kBorderTopStyle},
      {0x08, property::kBorderBottomWidth, property::kBorderBottomStyle},
  };
  for (const Border& border : kBorders) {
    if (!(borders & border.bit)) continue;
    out.add(border.width, width);
    out.add(border.style, lineStyle);
  }
  // The paddings come in their own order: top, right, bottom, left.
  const std::string padding = pointsText(field<H::BorderDistance>(record));
  static constexpr std::pair<std::uint16_t, PropertyId> kPaddings[] = {
      {0x04, property::kPaddingTop},
      {0x02, property::kPaddingRight},
      {0x08, property::kPaddingBottom},
      {0x01, property::kPaddingLeft},
  };
  for (const auto& [bit, id] : kPaddings)
    if (borders & bit) out.add(id, padding);

  const std::uint16_t listType = field<H::ListType>(record);
  if (listType != 1) {
    out.add(property::kListStyleType, listStyleTypeOf(listType, field<H::BulletChar>(record)));
    out.add(property::kListStylePosition, field<H::FirstLineIndent>(record) < 0 ? "outside" : "inside");
  }
}

// Paragraph styles carry every character attribute; character styles only those their
// attribute flags name.
void addCharacterDeclarations(ByteView record, bool paragraphStyle, DeclarationBuilder& out) {
  const std::uint32_t flags = field<H::AttributeFlags>(record);
  if (flags == 0 && !paragraphStyle) return;
  const auto isSet = [&](std::uint32_t bit) { return paragraphStyle || (flags & bit) != 0; };

  if (isSet(attribute::kFaceName)) {
    const std::string face = faceNameOf(record);
    if (!face.empty()) out.add(property::kFontFamily, face);
  }
  const std::int16_t fontHeight = field<H::FontHeight>(record);
  if (isSet(attribute::kFontHeight) && fontHeight != 0) out.add(property::kFontSize, pointsText(-fontHeight));
  const std::uint16_t fontWeight = field<H::FontWeight>(record);
  if (isSet(attribute::kFontWeight) && fontWeight != 0)
    out.add(property::kFontWeight, fontWeight == 700 ? "bold" : "normal");
  if (isSet(attribute::kItalic))
    out.add(property::kFontStyle, field<H::Italic>(record) != 0 ? "italic" : "normal");

  std::string decoration;
  if (isSet(attribute::kUnderline) && field<H::Underline>(record) != 0) decoration += "underline ";
  if (isSet(attribute::kStrikeOut) && field<H::StrikeOut>(record) != 0) decoration += "line-through";
  if (decoration.empty() && !paragraphStyle && (flags & (attribute::kUnderline | attribute::kStrikeOut)) != 0)
    decoration = "none";
  if (!decoration.empty()) out.add(property::kTextDecoration, decoration);

  const std::uint32_t textColour = field<H::TextColour>(record);
  if (isSet(attribute::kTextColour) && textColour != layout::kTextColourNotSet)
    out.add(property::kColor, colourText(textColour));
  const std::uint32_t backColour = field<H::BackColour>(record);
  if (isSet(attribute::kBackColour) && backColour != layout::kBackColourNotSet &&
      backColour != layout::kBackColourNotSetAlt)
    out.add(property::kBackgroundColor, colourText(backColour));
}

void convertRecord(ByteView record, int screenDpi, Stylesheet& stylesheet) {
  const ModelFactory& factory = ModelFactory::instance();
  auto selectors = factory.createSelectorList();
  auto declarations = factory.createDeclarationList();
  selectors->push_back(factory.createSimpleSelector(selectorTextOf(styleNameOf(record))));

  const bool paragraphStyle = field<H::StyleKind>(record) == layout::kParagraphStyle;
  DeclarationBuilder out(*declarations);
  if (paragraphStyle) addParagraphDeclarations(record, screenDpi, out);
  addCharacterDeclarations(record, paragraphStyle, out);

  if (!declarations->empty())
    stylesheet.addRule(factory.createRule(std::move(selectors), std::move(declarations)));
}

bool isNormalStyleName(const std::u16string& name) { return upperCaseBasicLatin(name) == u"[NORMAL]"; }

}  // namespace

void buildRules(ByteView document, int screenDpi, Stylesheet& stylesheet) {
  const auto location = locateStyleTable(document);
  if (!location) return;
  WorkingTable table(document, *location);

  bool normalFound = false;
  for (std::size_t i = 0; i < table.count(); ++i) {
    const ByteView record = table.record(i);
    const std::uint16_t nameLength = field<H::NameLength>(record);
    if (nameLength <= 2) continue;
    const std::uint16_t kind = field<H::StyleKind>(record);
    if (kind != layout::kParagraphStyle && kind != layout::kCharacterStyle) continue;
    // Only the first "[NORMAL]" is the host's default style; a later one is an ordinary style.
    if (!normalFound && nameLength >= 9 && isNormalStyleName(styleNameOf(record))) {
      normalFound = true;
      continue;
    }
    reduceAgainstParent(table, i);
    convertRecord(table.record(i), screenDpi, stylesheet);
  }
}

}  // namespace cssfilter
