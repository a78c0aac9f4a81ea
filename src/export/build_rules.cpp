// Style records to rules: the record walk, the reduction against the based-on record and
// the declarations each record yields.
#include "export/build_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "export/number_format.h"
#include "format/filter_failure.h"
#include "format/layout.h"
#include "format/style_table.h"
#include "platform/codepage.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {
namespace {

using Header = layout::RecordHeader;
namespace attribute = layout::attribute;
namespace paragraph_flag = layout::paragraph_flag;
namespace border_flag = layout::border_flag;
namespace list_type = layout::list_type;
namespace bullet_char = layout::bullet_char;

// One record of the export's copy, whose fixed header the walk has found complete.
class Record {
 public:
  Record(unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  template <typename F>
  typename F::Type get() const {
    static_assert(F::end <= Header::size);
    return loadLittleEndian<typename F::Type>(bytes_ + F::offset);
  }
  template <typename F>
  void set(typename F::Type value) const {
    static_assert(F::end <= Header::size);
    storeLittleEndian<typename F::Type>(bytes_ + F::offset, value);
  }
  template <typename F>
  bool same(const Record& other) const {
    return get<F>() == other.get<F>();
  }

  // The style name's units up to its terminating zero unit, read from at most nameLength
  // bytes and never beyond the record: their count, each read by `unit(i)`.
  std::size_t nameUnits() const {
    const std::size_t bytes = std::min<std::size_t>(get<Header::NameLength>(), size_ - Header::nameOffset);
    std::size_t units = 0;
    while (2 * units + 2 <= bytes && unit(units) != 0) ++units;
    return units;
  }
  char16_t unit(std::size_t index) const {
    return static_cast<char16_t>(loadLittleEndian<std::uint16_t>(bytes_ + Header::nameOffset + 2 * index));
  }
  // Whether the name is `text` with the basic Latin letters of the name folded by `fold`.
  template <typename Fold>
  bool nameIs(std::u16string_view text, Fold fold) const {
    if (nameUnits() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (fold(unit(i)) != text[i]) return false;
    return true;
  }

  // The 8-bit face name, up to its first zero byte and at most 32 bytes.
  std::string_view face() const {
    const char* const face = reinterpret_cast<const char*>(bytes_ + Header::faceNameOffset);
    const void* const end = std::memchr(face, 0, Header::faceNameBytes);
    return std::string_view(face, end != nullptr
                                      ? static_cast<std::size_t>(static_cast<const char*>(end) - face)
                                      : Header::faceNameBytes);
  }
  void clearFace() const {
    std::memset(bytes_ + Header::faceNameOffset, 0, Header::faceNameBytes);
    std::memset(bytes_ + Header::faceNameWideOffset, 0, 2 * Header::faceNameWideUnits);
  }

 private:
  unsigned char* bytes_;
  std::size_t size_;
};

char16_t lowerCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
char16_t upperCase(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Each record's size leads to the next, so the walk waits for every record it reaches;
// asking for the memory a page ahead lets a large table arrive while the walk works.
void prefetchAhead(MutableByteView document, std::size_t position) {
#if defined(__GNUC__)
  constexpr std::size_t kAhead = 4096;
  if (position < document.size() && document.size() - position > kAhead)
    __builtin_prefetch(document.data() + position + kAhead);
#else
  (void)document;
  (void)position;
#endif
}

// The records of the table, found by stepping through it once.
class StyleTableWalk {
 public:
  // Steps through the table, checking that every record lies within the block, and hands
  // each record to `visit(index, record)` as it is reached. Raises FILTER_BAD_INPUT at the
  // first record that does not.
  template <typename Visit>
  StyleTableWalk(MutableByteView document, const StyleTableLocation& location, Visit&& visit)
      : document_(document) {
    positions_.reserve(location.recordCount);
    std::size_t position = location.firstRecordOffset;
    for (std::uint16_t i = 0; i < location.recordCount; ++i) {
      const auto record = recordAt(document.view(), position);
      if (!record) failWith(FILTER_BAD_INPUT);
      positions_.push_back(position);
      position += record->size();
      prefetchAhead(document, position);
      visit(std::size_t{i}, Record(document.data() + positions_.back(), record->size()));
    }
    ends_ = position;
  }

  std::size_t count() const { return positions_.size(); }
  Record record(std::size_t index) const {
    const std::size_t end = index + 1 < positions_.size() ? positions_[index + 1] : ends_;
    return Record(document_.data() + positions_[index], end - positions_[index]);
  }

 private:
  MutableByteView document_;
  std::vector<std::size_t> positions_;
  std::size_t ends_ = 0;
};

// The selectors of the exported records: each record's name in the ANSI code page with
// spaces as underscores and " {" after it, back to back in one text.
class Selectors {
 public:
  struct Entry {
    std::size_t record;
    std::size_t start;
    std::size_t length;
  };

  // Converts the name of record `index`; false, with nothing added, when it holds a
  // character that would change the meaning of the selector.
  bool add(std::size_t index, const Record& record) {
    const std::size_t units = record.nameUnits();
    name_.resize(units);
    for (std::size_t i = 0; i < units; ++i) name_[i] = record.unit(i);
    const std::size_t start = text_.size();
    if (units > 0) {
      // The whole ANSI form is converted, even where a code page needs several bytes for one
      // unit: three bytes a unit hold any of them, and a refusal asks for the exact size.
      const int count = static_cast<int>(units);
      int capacity = 3 * count;
      text_.resize(start + static_cast<std::size_t>(capacity));
      int written = platform::wideToAnsi(name_.data(), count, text_.data() + start, capacity);
      if (written == 0) {
        capacity = platform::wideToAnsi(name_.data(), count, nullptr, 0);
        text_.resize(start + static_cast<std::size_t>(std::max(capacity, 0)));
        written =
            capacity > 0 ? platform::wideToAnsi(name_.data(), count, text_.data() + start, capacity) : 0;
      }
      text_.resize(start + static_cast<std::size_t>(std::max(written, 0)));
    }
    for (std::size_t i = start; i < text_.size(); ++i) {
      switch (text_[i]) {
        case '#':
        case '{':
        case '}':
        case '/':
        case '@':
        case '\\':
          text_.resize(start);
          return false;
        case ' ':
          text_[i] = '_';
          break;
        default:
          break;
      }
    }
    text_ += " {";
    entries_.push_back({index, start, text_.size() - start});
    return true;
  }

  const std::vector<Entry>& entries() const { return entries_; }
  std::string_view of(const Entry& entry) const {
    return std::string_view(text_).substr(entry.start, entry.length);
  }

 private:
  std::u16string name_;  // the units of the name being converted
  std::string text_;
  std::vector<Entry> entries_;
};

// Removes from record `index` whatever merely repeats the record it is based on, as that
// record stands now: a based-on record earlier in the table has already been reduced.
void reduceAgainstParent(const StyleTableWalk& table, std::size_t index) {
  const Record record = table.record(index);
  const std::int16_t parentIndex = record.get<Header::ParentIndex>();
  if (parentIndex <= 1 || static_cast<std::size_t>(parentIndex) > table.count()) return;
  const Record parent = table.record(static_cast<std::size_t>(parentIndex) - 1);
  // Styles based on the body style keep every value they spell out.
  if (parent.nameIs(u"body", lowerCase)) return;

  std::uint32_t flags = record.get<Header::AttributeFlags>();
  const auto reset = [&](auto field, typename decltype(field)::Type value, std::uint32_t flag) {
    using F = decltype(field);
    if (!record.same<F>(parent)) return;
    record.set<F>(value);
    flags &= ~flag;
  };
  reset(Header::FontHeight{}, 0, attribute::kFontHeight);
  // The faces compare as zero-terminated texts with the platform's comparison.
  char ownFace[Header::faceNameBytes + 1] = {};
  char parentFace[Header::faceNameBytes + 1] = {};
  const std::string_view own = record.face();
  const std::string_view based = parent.face();
  std::memcpy(ownFace, own.data(), own.size());
  std::memcpy(parentFace, based.data(), based.size());
  if (platform::compareAnsi(ownFace, parentFace) == 0) {
    record.clearFace();
    flags &= ~attribute::kFaceName;
  }
  reset(Header::FontWeight{}, 0, attribute::kFontWeight);
  reset(Header::Italic{}, 0, attribute::kItalic);
  reset(Header::Underline{}, 0, attribute::kUnderline);
  reset(Header::StrikeOut{}, 0, attribute::kStrikeOut);
  reset(Header::TextColour{}, layout::kTextColourNotSet, attribute::kTextColour);
  reset(Header::BackColour{}, layout::kBackColourNotSetAlt, attribute::kBackColour);
  record.set<Header::AttributeFlags>(flags);

  reset(Header::ParagraphFlags{}, 0, 0);
  reset(Header::LeftIndent{}, 0, 0);
  reset(Header::RightIndent{}, 0, 0);
  reset(Header::FirstLineIndent{}, 0, 0);
  reset(Header::SpaceBefore{}, 0, 0);
  reset(Header::SpaceAfter{}, 0, 0);
  reset(Header::LineSpacing{}, 0, 0);
  reset(Header::BorderFlags{}, 0, 0);
  reset(Header::BorderWidth{}, 0, 0);
  reset(Header::BorderDistance{}, 0, 0);
  reset(Header::ListType{}, list_type::kNoList, 0);
  reset(Header::NumberingLevel{}, 0, 0);
  reset(Header::ListWordA{}, 0, 0);
  reset(Header::ListWordB{}, 0, 0);
  reset(Header::ListWordC{}, 0, 0);
  reset(Header::BulletWord{}, 0, 0);
  reset(Header::BulletChar{}, 0, 0);
  // Single spacing is what a based-on style implies anyway.
  if (record.get<Header::LineSpacing>() == 100) record.set<Header::LineSpacing>(0);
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

void writeParagraphDeclarations(const Record& record, int screenDpi, CssWriter& out) {
  NumberText number;
  const std::uint16_t flags = record.get<Header::ParagraphFlags>();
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

  out.declaration(property::kMarginLeft, number(writePoints, record.get<Header::LeftIndent>()));
  out.declaration(property::kMarginRight, number(writePoints, record.get<Header::RightIndent>()));
  out.declaration(property::kMarginTop, number(writePoints, record.get<Header::SpaceBefore>()));
  out.declaration(property::kMarginBottom, number(writePoints, record.get<Header::SpaceAfter>()));

  const std::uint16_t lineSpacing = record.get<Header::LineSpacing>();
  if (lineSpacing != 0)
    out.declaration(property::kLineHeight, (lineSpacing & layout::kLineSpacingTwips)
                                               ? number(writePoints, lineSpacing & ~layout::kLineSpacingTwips)
                                               : number(writePercent, lineSpacing));

  const std::uint16_t borders = record.get<Header::BorderFlags>();
  if ((borders & border_flag::kSides) != 0) {
    char widthText[kNumberTextCapacity];
    const std::string_view width(
        widthText, static_cast<std::size_t>(
                       writePixels(widthText, record.get<Header::BorderWidth>(), screenDpi) - widthText));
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
    const std::string_view padding = number(writePoints, record.get<Header::BorderDistance>());
    static constexpr std::pair<std::uint16_t, PropertyId> kPaddings[] = {
        {border_flag::kTop, property::kPaddingTop},
        {border_flag::kRight, property::kPaddingRight},
        {border_flag::kBottom, property::kPaddingBottom},
        {border_flag::kLeft, property::kPaddingLeft},
    };
    for (const auto& [bit, id] : kPaddings)
      if (borders & bit) out.declaration(id, padding);
  }

  const std::uint16_t listType = record.get<Header::ListType>();
  if (listType != list_type::kNoList) {
    out.declaration(property::kListStyleType, listStyleTypeOf(listType, record.get<Header::BulletChar>()));
    out.declaration(property::kListStylePosition,
                    record.get<Header::FirstLineIndent>() < 0 ? "outside" : "inside");
  }
}

// Paragraph styles carry every character attribute; character styles only those their
// attribute flags name. `Output` is the writer, or AnyDeclaration to learn beforehand
// whether a character style yields a rule at all.
template <typename Output>
void writeCharacterDeclarations(const Record& record, bool paragraphStyle, Output& out) {
  const std::uint32_t flags = record.get<Header::AttributeFlags>();
  if (flags == 0 && !paragraphStyle) return;
  const auto isSet = [&](std::uint32_t bit) { return paragraphStyle || (flags & bit) != 0; };
  NumberText number;

  if (isSet(attribute::kFaceName)) {
    const std::string_view face = record.face();
    if (!face.empty()) out.fontFamily(face);
  }
  const std::int16_t fontHeight = record.get<Header::FontHeight>();
  if (isSet(attribute::kFontHeight) && fontHeight != 0)
    out.declaration(property::kFontSize, number(writePoints, -fontHeight));
  const std::uint16_t fontWeight = record.get<Header::FontWeight>();
  if (isSet(attribute::kFontWeight) && fontWeight != 0)
    out.declaration(property::kFontWeight, fontWeight == 700 ? "bold" : "normal");
  if (isSet(attribute::kItalic))
    out.declaration(property::kFontStyle, record.get<Header::Italic>() != 0 ? "italic" : "normal");

  // Underline alone keeps the space that would separate it from line-through.
  const bool underline = isSet(attribute::kUnderline) && record.get<Header::Underline>() != 0;
  const bool strikeOut = isSet(attribute::kStrikeOut) && record.get<Header::StrikeOut>() != 0;
  std::string_view decoration =
      underline ? (strikeOut ? "underline line-through" : "underline ") : (strikeOut ? "line-through" : "");
  if (decoration.empty() && !paragraphStyle && (flags & (attribute::kUnderline | attribute::kStrikeOut)) != 0)
    decoration = "none";
  if (!decoration.empty()) out.declaration(property::kTextDecoration, decoration);

  const std::uint32_t textColour = record.get<Header::TextColour>();
  if (isSet(attribute::kTextColour) && textColour != layout::kTextColourNotSet)
    out.declaration(property::kColor, number(writeHexColour, textColour));
  const std::uint32_t backColour = record.get<Header::BackColour>();
  if (isSet(attribute::kBackColour) && backColour != layout::kBackColourNotSet &&
      backColour != layout::kBackColourNotSetAlt)
    out.declaration(property::kBackgroundColor, number(writeHexColour, backColour));
}

// Stands in for the writer to learn whether a record yields any declaration.
struct AnyDeclaration {
  bool found = false;
  void declaration(PropertyId, std::string_view) { found = true; }
  void fontFamily(std::string_view) { found = true; }
};

}  // namespace

void buildRules(MutableByteView document, int screenDpi, CssWriter& writer) {
  const auto location = locateStyleTable(document.view());
  if (!location) return;
  // First pass: every record checked, and for those exported their selectors. A record
  // that leads outside the block is reported before a name that cannot be a selector,
  // wherever in the table each of them is.
  Selectors selectors;
  bool normalFound = false;
  bool badName = false;
  const StyleTableWalk table(document, *location, [&](std::size_t index, const Record& record) {
    const std::uint16_t nameLength = record.get<Header::NameLength>();
    if (badName || nameLength <= 2) return;
    const std::uint16_t kind = record.get<Header::StyleKind>();
    if (kind != layout::kParagraphStyle && kind != layout::kCharacterStyle) return;
    // Only the first "[NORMAL]" is the host's default style; a later one is an ordinary style.
    if (!normalFound && nameLength >= 9 && record.nameIs(u"[NORMAL]", upperCase)) {
      normalFound = true;
      return;
    }
    badName = !selectors.add(index, record);
  });
  if (badName) failWith(FILTER_BAD_STYLE_NAME);

  // Second pass: each rule, written as its record is reduced. A paragraph style always has
  // declarations; a character style left with none gives no rule.
  for (const Selectors::Entry& entry : selectors.entries()) {
    reduceAgainstParent(table, entry.record);
    const Record record = table.record(entry.record);
    const bool paragraphStyle = record.get<Header::StyleKind>() == layout::kParagraphStyle;
    if (!paragraphStyle) {
      AnyDeclaration any;
      writeCharacterDeclarations(record, false, any);
      if (!any.found) continue;
    }
    writer.openRule(selectors.of(entry));
    if (paragraphStyle) writeParagraphDeclarations(record, screenDpi, writer);
    writeCharacterDeclarations(record, paragraphStyle, writer);
    writer.closeRule();
  }
}

}  // namespace cssfilter
