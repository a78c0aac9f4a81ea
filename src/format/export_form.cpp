// The export form's header checks, its walk without callbacks and the record choice.
#include "format/export_form.h"

#include <algorithm>

namespace cssfilter::export_form {
namespace {

// Whether `name` is `text` (upper-case basic Latin, or lower-case) with the basic Latin
// letters of `name` folded to the case of `text`.
bool nameIs(std::u16string_view name, std::u16string_view text, bool upper) {
  if (name.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = name[i];
    if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (!upper && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != text[i]) return false;
  }
  return true;
}

}  // namespace

HeaderFault headerFault(ByteView header, std::size_t documentSize) {
  using layout::ExportHeader;
  if (documentSize <= ExportHeader::size || !header.contains(0, ExportHeader::size))
    return HeaderFault::TooShort;
  const std::uint16_t version = *header.read<ExportHeader::Version>();
  // A newer host's document is reported as such whatever else its header holds.
  if (version > layout::kMaxVersion) return HeaderFault::VersionTooNew;
  if (version < layout::kMinVersion) return HeaderFault::VersionTooOld;
  if (*header.read<ExportHeader::SectionCount>() == 0) return HeaderFault::NoSections;
  if (*header.read<ExportHeader::SectionOffset>() < ExportHeader::size)
    return HeaderFault::SectionOffsetInHeader;
  return HeaderFault::None;
}

StyleTableWalk walkToStyleTable(ByteView document) {
  return walkToStyleTable(
      document, [](const SectionSpan&) {}, [](const FixedEntrySpan&) {});
}

std::size_t nameBytesOf(std::uint16_t nameLength, std::uint32_t recordSize) {
  const std::size_t room =
      recordSize > layout::RecordHeader::size ? recordSize - layout::RecordHeader::size : 0;
  return std::min<std::size_t>(nameLength, room) / 2 * 2;
}

void decodeName(const unsigned char* nameBytes, std::size_t byteCount, std::u16string& name) {
  name.clear();
  for (std::size_t i = 0; i + 1 < byteCount; i += 2) {
    const auto unit = static_cast<char16_t>(loadLittleEndian<std::uint16_t>(nameBytes + i));
    if (unit == 0) break;
    name += unit;
  }
}

RecordChoice RecordChooser::choose(std::uint16_t nameLength, std::uint16_t styleKind,
                                   std::u16string_view name) {
  if (nameLength <= 2) return RecordChoice::NoName;
  if (styleKind != layout::kParagraphStyle && styleKind != layout::kCharacterStyle)
    return RecordChoice::OtherKind;
  if (!defaultFound_ && nameLength >= 9 && nameIs(name, u"[NORMAL]", true)) {
    defaultFound_ = true;
    return RecordChoice::DefaultStyle;
  }
  return RecordChoice::Written;
}

bool isBodyName(std::u16string_view name) { return nameIs(name, u"body", false); }

}  // namespace cssfilter::export_form
