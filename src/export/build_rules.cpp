// Style records to rules: the record walk, the reduction against the based-on record and
// the declarations each record yields.
#include "export/build_rules.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "export/number_format.h"
#include "format/export_form.h"
#include "format/filter_failure.h"
#include "format/layout.h"
#include "platform/codepage.h"
#include "vocabulary/text.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {
namespace {

using Header = layout::RecordHeader;
namespace paragraph_flag = layout::paragraph_flag;
namespace border_flag = layout::border_flag;
namespace list_type = layout::list_type;
namespace bullet_char = layout::bullet_char;

// One record header field as the export keeps it.
template <typename F>
struct Kept {
  typename F::Type value = 0;
};

// What the conversion uses of one style record, read once from the host's block: the
// fields that the reduction compares and resets and that the rule is written from, and
// where the record's selector is kept when it is exported. Each header field is a base
// Kept<Header::Name>, read by get<Header::Name>(): the record's kind, base and attribute
// flags, and every field of the host format's rows that the reduction resets.
struct Style : Kept<Header::StyleKind>,
               Kept<Header::ParentIndex>,
               Kept<Header::AttributeFlags>
#define HOST_FLAGGED_FIELD(Field, FlagWord, Bit, notSet, importLeaves, reducedTo) , Kept<Header::Field>
#define HOST_UNFLAGGED_FIELD(Field, reducedTo) , Kept<Header::Field>
#include "format/host_format.def"
{
  template <typename F>
  typename F::Type& get() {
    return static_cast<Kept<F>&>(*this).value;
  }
  template <typename F>
  typename F::Type get() const {
    return static_cast<const Kept<F>&>(*this).value;
  }

  std::uint32_t selectorStart = 0, selectorLength = 0;
  // Exported: its selector, which always ends in " {", is kept.
  bool exported() const { return selectorLength != 0; }
  // Styles based on the body style keep every value they spell out.
  bool namedBody = false;
  // The 8-bit face name up to its first zero byte, at most 32 bytes.
  std::uint8_t faceLength = 0;
  char faceBytes[Header::faceNameBytes] = {};

  std::string_view face() const { return std::string_view(faceBytes, faceLength); }
};

template <typename F>
typename F::Type fieldOf(const unsigned char* header) {
  static_assert(F::end <= Header::size);
  return loadLittleEndian<typename F::Type>(header + F::offset);
}

template <typename F>
void keep(Style& style, const unsigned char* header) {
  style.get<F>() = fieldOf<F>(header);
}

Style styleOf(const unsigned char* header) {
  Style style;
  keep<Header::StyleKind>(style, header);
  keep<Header::ParentIndex>(style, header);
  keep<Header::AttributeFlags>(style, header);
#define HOST_FLAGGED_FIELD(Field, FlagWord, Bit, notSet, importLeaves, reducedTo) \
  keep<Header::Field>(style, header);
#define HOST_UNFLAGGED_FIELD(Field, reducedTo) keep<Header::Field>(style, header);
#include "format/host_format.def"
  const unsigned char* const face = header + Header::faceNameOffset;
  const void* const faceEnd = std::memchr(face, 0, Header::faceNameBytes);
  style.faceLength = static_cast<std::uint8_t>(
      faceEnd != nullptr ? static_cast<const unsigned char*>(faceEnd) - face : Header::faceNameBytes);
  std::memcpy(style.faceBytes, face, style.faceLength);
  return style;
}

// The attribute flag bit that says a character field is set.
template <typename F>
consteval std::uint32_t attributeBitOf() {
  for (const layout::FlaggedField& field : layout::kFlaggedFields)
    if (field.offset == F::offset && field.flagWordOffset == Header::AttributeFlags::offset) return field.bit;
  throw "not a field of attributeFlags";
}

// The selectors of the exported records: each record's name in the ANSI code page with
// spaces as underscores and " {" after it, back to back in one text.
class Selectors {
 public:
  // Converts `name`, the name of `style`'s record, and notes where its selector is; false,
  // with nothing added, when the name holds a character that would change the meaning of
  // the selector.
  bool add(Style& style, std::u16string_view name) {
    const std::size_t start = text_.size();
    if (!name.empty()) {
      // The whole ANSI form is converted, even where a code page needs several bytes for one
      // unit: three bytes a unit hold any of them, and a refusal asks for the exact size.
      const int count = static_cast<int>(name.size());
      int capacity = 3 * count;
      text_.resize(start + static_cast<std::size_t>(capacity));
      int written = platform::wideToAnsi(name.data(), count, text_.data() + start, capacity);
      if (written == 0) {
        capacity = platform::wideToAnsi(name.data(), count, nullptr, 0);
        text_.resize(start + static_cast<std::size_t>(std::max(capacity, 0)));
        written = capacity > 0 ? platform::wideToAnsi(name.data(), count, text_.data() + start, capacity) : 0;
      }
      text_.resize(start + static_cast<std::size_t>(std::max(written, 0)));
    }
    for (std::size_t i = start; i < text_.size(); ++i) {
      if (export_form::isRefusedInSelector(static_cast<unsigned char>(text_[i]))) {
        text_.resize(start);
        return false;
      }
      if (text_[i] == ' ') text_[i] = '_';
    }
    text_ += " {";
    style.selectorStart = static_cast<std::uint32_t>(start);
    style.selectorLength = static_cast<std::uint32_t>(text_.size() - start);
    return true;
  }

  std::string_view of(const Style& style) const {
    return std::string_view(text_).substr(style.selectorStart, style.selectorLength);
  }

 private:
  std::string text_;
};

// The style table, looked for first in the block's first 64 KiB, since it usually follows
// a few short sections, and only if that is not enough in the whole block.
export_form::StyleTableWalk walkToStyleTable(DocumentReader& document) {
  constexpr std::size_t kFirstLook = 64 * 1024;
  const ByteView beginning = document.beginning(kFirstLook);
  if (!document.beginningIsWhole()) {
    export_form::StyleTableWalk walk = export_form::walkToStyleTable(beginning);
    // Otherwise the table, or the way to it, lies beyond what is copied so far.
    if (!walk.error) return walk;
  }
  return export_form::walkToStyleTable(document.beginning(document.size()));
}

// Whether two faces are the same by the platform's case-sensitive comparison of
// zero-terminated texts. Identical bytes always are, which spares the comparison (a locale
// comparison on Windows) where a style repeats its base's face.
bool sameFace(std::string_view own, std::string_view based) {
  if (own == based) return true;
  char ownFace[Header::faceNameBytes + 1] = {};
  char basedFace[Header::faceNameBytes + 1] = {};
  std::memcpy(ownFace, own.data(), own.size());
  std::memcpy(basedFace, based.data(), based.size());
  return platform::compareAnsi(ownFace, basedFace) == 0;
}

// Removes from `style` whatever merely repeats `parent`, the style it is based on, as that
// style stands now: a based-on style earlier in the table has already been reduced.
void reduceAgainst(Style& style, const Style& parent) {
  if (parent.namedBody) return;
  // Gives `F` its reduced value when it repeats the base's; true if it did.
  const auto reset = [&style, &parent]<typename F>(F, std::uint32_t reducedTo) {
    typename F::Type& own = style.get<F>();
    if (own != parent.get<F>()) return false;
    own = static_cast<typename F::Type>(reducedTo);
    return true;
  };
  // The export reads no paragraph attribute flag (a paragraph style writes every paragraph
  // value), so only the character fields' bits are cleared.
  std::uint32_t& flags = style.get<Header::AttributeFlags>();
  if (sameFace(style.face(), parent.face())) {
    style.faceLength = 0;
    flags &= ~attributeBitOf<Header::FaceName>();
  }
#define HOST_FLAGGED_FIELD(Field, FlagWord, Bit, notSet, importLeaves, reducedTo)                    \
  if (reset(Header::Field{}, reducedTo) && std::is_same_v<Header::FlagWord, Header::AttributeFlags>) \
    flags &= ~layout::FlagWord##_bit::k##Bit;
#define HOST_UNFLAGGED_FIELD(Field, reducedTo) reset(Header::Field{}, reducedTo);
#include "format/host_format.def"
  // Single spacing is what a based-on style implies anyway.
  if (style.get<Header::LineSpacing>() == 100) style.get<Header::LineSpacing>() = 0;
}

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
    case list_type::kDecimal:
      return "decimal";
    case list_type::kLowerAlpha:
      return "lower-alpha";
    case list_type::kUpperAlpha:
      return "upper-alpha";
    case list_type::kUpperRoman:
      return "upper-roman";
    case list_type::kLowerRoman:
      return "lower-roman";
    default:
      break;
  }
  if (bulletChar == bullet_char::kCircle) return "circle";
  if (bulletChar == bullet_char::kSquare) return "square";
  return "disc";
}

// A value text made in a buffer on the stack.
class NumberText {
 public:
  template <typename Write, typename... Arguments>
  std::string_view operator()(Write write, Arguments... arguments) {
    return std::string_view(text_, static_cast<std::size_t>(write(text_, arguments...) - text_));
  }

 private:
  char text_[kNumberTextCapacity];
};

struct Border {
  std::uint16_t bit;
  PropertyId width;
  PropertyId style;
};

void writeParagraphDeclarations(const Style& style, int screenDpi, CssWriter& out) {
  NumberText number;
  const std::uint16_t flags = style.get<Header::ParagraphFlags>();
  out.declaration(property::kTextAlign, alignmentOf(flags));
  if (flags & paragraph_flag::kKeepTogether) out.declaration(property::kPageBreakInside, "avoid");
  if (flags & paragraph_flag::kKeepWithNext) out.declaration(property::kPageBreakAfter, "avoid");
  if (flags & paragraph_flag::kPageBreak) out.declaration(property::kPageBreakAfter, "always");
  static constexpr std::pair<std::uint16_t, std::string_view> kWidows[] = {
      {paragraph_flag::kWidows2, "2"}, {paragraph_flag::kWidows3, "3"}, {paragraph_flag::kWidows4, "4"}};
  for (const auto& [bit, lines] : kWidows) {
    if (!(flags & bit)) continue;
    out.declaration(property::kWidows, lines);
    out.declaration(property::kOrphans, lines);
  }

  out.declaration(property::kMarginLeft, number(writePoints, style.get<Header::LeftIndent>()));
  out.declaration(property::kMarginRight, number(writePoints, style.get<Header::RightIndent>()));
  out.declaration(property::kMarginTop, number(writePoints, style.get<Header::SpaceBefore>()));
  out.declaration(property::kMarginBottom, number(writePoints, style.get<Header::SpaceAfter>()));

  const std::uint16_t lineSpacing = style.get<Header::LineSpacing>();
  if (lineSpacing != 0)
    out.declaration(property::kLineHeight, (lineSpacing & layout::kLineSpacingTwips)
                                               ? number(writePoints, lineSpacing & ~layout::kLineSpacingTwips)
                                               : number(writePercent, lineSpacing));

  const std::uint16_t borders = style.get<Header::BorderFlags>();
  if ((borders & border_flag::kSides) != 0) {
    NumberText widthNumber;  // kept while `number` writes the padding below
    const std::string_view width = widthNumber(writePixels, style.get<Header::BorderWidth>(), screenDpi);
    const std::string_view lineStyle = (borders & border_flag::kDouble) ? "double" : "solid";
    static constexpr Border kBorders[] = {
        {border_flag::kLeft, property::kBorderLeftWidth, property::kBorderLeftStyle},
        {border_flag::kRight, property::kBorderRightWidth, property::kBorderRightStyle},
        {border_flag::kTop, property::kBorderTopWidth, property::kBorderTopStyle},
        {border_flag::kBottom, property::kBorderBottomWidth, property::kBorderBottomStyle},
    };
    for (const Border& border : kBorders) {
      if (!(borders & border.bit)) continue;
      out.declaration(border.width, width);
      out.declaration(border.style, lineStyle);
    }
    // The paddings come in their own order: top, right, bottom, left.
    const std::string_view padding = number(writePoints, style.get<Header::BorderDistance>());
    static constexpr std::pair<std::uint16_t, PropertyId> kPaddings[] = {
        {border_flag::kTop, property::kPaddingTop},
        {border_flag::kRight, property::kPaddingRight},
        {border_flag::kBottom, property::kPaddingBottom},
        {border_flag::kLeft, property::kPaddingLeft},
    };
    for (const auto& [bit, id] : kPaddings)
      if (borders & bit) out.declaration(id, padding);
  }

  const std::uint16_t listType = style.get<Header::ListType>();
  if (listType != list_type::kNoList) {
    out.declaration(property::kListStyleType, listStyleTypeOf(listType, style.get<Header::BulletChar>()));
    out.declaration(property::kListStylePosition,
                    style.get<Header::FirstLineIndent>() < 0 ? "outside" : "inside");
  }
}

// Paragraph styles carry every character attribute; character styles only those their
// attribute flags name. `Output` is the writer, or AnyDeclaration to learn beforehand
// whether a character style yields a rule at all.
template <typename Output>
void writeCharacterDeclarations(const Style& style, bool paragraphStyle, Output& out) {
  const std::uint32_t flags = style.get<Header::AttributeFlags>();
  if (flags == 0 && !paragraphStyle) return;
  const auto isSet = [&]<typename F>(F) { return paragraphStyle || (flags & attributeBitOf<F>()) != 0; };
  NumberText number;

  // A face written with enclosing quotes loses one pair of them, either quote at either
  // end; a face of one quote character is then written as an empty family. The reduction
  // above compares the faces as they stand in the records, quotes and all.
  if (isSet(Header::FaceName{})) {
    const std::string_view face = style.face();
    if (!face.empty()) out.fontFamily(withoutEnclosingQuotes(face));
  }
  const std::int16_t fontHeight = style.get<Header::FontHeight>();
  if (isSet(Header::FontHeight{}) && fontHeight != 0)
    out.declaration(property::kFontSize, number(writePoints, -fontHeight));
  const std::uint16_t fontWeight = style.get<Header::FontWeight>();
  if (isSet(Header::FontWeight{}) && fontWeight != 0)
    out.declaration(property::kFontWeight, fontWeight == 700 ? "bold" : "normal");
  if (isSet(Header::Italic{}))
    out.declaration(property::kFontStyle, style.get<Header::Italic>() != 0 ? "italic" : "normal");

  // Underline alone keeps the space that would separate it from line-through.
  const bool underline = isSet(Header::Underline{}) && style.get<Header::Underline>() != 0;
  const bool strikeOut = isSet(Header::StrikeOut{}) && style.get<Header::StrikeOut>() != 0;
  std::string_view decoration =
      underline ? (strikeOut ? "underline line-through" : "underline ") : (strikeOut ? "line-through" : "");
  if (decoration.empty() && !paragraphStyle &&
      (flags & (attributeBitOf<Header::Underline>() | attributeBitOf<Header::StrikeOut>())) != 0)
    decoration = "none";
  if (!decoration.empty()) out.declaration(property::kTextDecoration, decoration);

  const std::uint32_t textColour = style.get<Header::TextColour>();
  if (isSet(Header::TextColour{}) && textColour != layout::kTextColourNotSet)
    out.declaration(property::kColor, number(writeHexColour, textColour));
  const std::uint32_t backColour = style.get<Header::BackColour>();
  if (isSet(Header::BackColour{}) && backColour != layout::kBackColourNotSet &&
      backColour != layout::kBackColourNotSetAlt)
    out.declaration(property::kBackgroundColor, number(writeHexColour, backColour));
}

// Stands in for the writer to learn whether a style yields any declaration.
struct AnyDeclaration {
  bool found = false;
  void declaration(PropertyId, std::string_view) { found = true; }
  void fontFamily(std::string_view) { found = true; }
};

}  // namespace

void buildRules(DocumentReader& document, int screenDpi, CssWriter& writer) {
  const export_form::StyleTableWalk table = walkToStyleTable(document);
  if (table.error) failWith(FILTER_BAD_INPUT);
  if (!table.holdsStyles) return;

  // First pass: every record read once, checked to lie within the block, and kept as what
  // the conversion uses of it; for those exported, their selectors. A record that leads
  // outside the block is reported before a name that cannot be a selector, wherever in
  // the table each of them is.
  std::vector<Style> styles(table.styleCount);
  Selectors selectors;
  export_form::RecordChooser chooser;
  std::vector<unsigned char> nameBytes;
  std::u16string name;
  bool badName = false;
  const auto onRecord = [&](std::size_t number, export_form::RecordSpan record, const unsigned char* header) {
    const std::uint16_t nameLength = fieldOf<Header::NameLength>(header);
    const std::size_t bytes = export_form::nameBytesOf(nameLength, record.size);
    if (nameBytes.size() < bytes) nameBytes.resize(bytes);
    document.read(record.offset + Header::size, bytes, nameBytes.data());
    export_form::decodeName(nameBytes.data(), bytes, name);

    Style& style = styles[number - 1];
    style = styleOf(header);
    style.namedBody = export_form::isBodyName(name);
    if (badName) return;
    if (chooser.choose(nameLength, style.get<Header::StyleKind>(), name) !=
        export_form::RecordChoice::Written)
      return;
    badName = !selectors.add(style, name);
  };
  if (export_form::walkRecords(document, table, onRecord)) failWith(FILTER_BAD_INPUT);
  if (badName) failWith(FILTER_BAD_STYLE_NAME);

  // Second pass: each rule, written as its style is reduced. A paragraph style always has
  // declarations; a character style left with none gives no rule.
  for (Style& style : styles) {
    if (!style.exported()) continue;
    // A based-on position beyond the table leaves the style as it is.
    if (style.get<Header::ParentIndex>() > 1 &&
        static_cast<std::size_t>(style.get<Header::ParentIndex>()) <= styles.size())
      reduceAgainst(style, styles[static_cast<std::size_t>(style.get<Header::ParentIndex>()) - 1]);
    const bool paragraphStyle = style.get<Header::StyleKind>() == layout::kParagraphStyle;
    if (!paragraphStyle) {
      AnyDeclaration any;
      writeCharacterDeclarations(style, false, any);
      if (!any.found) continue;
    }
    writer.openRule(selectors.of(style));
    if (paragraphStyle) writeParagraphDeclarations(style, screenDpi, writer);
    writeCharacterDeclarations(style, paragraphStyle, writer);
    writer.closeRule();
  }
}

}  // namespace cssfilter
