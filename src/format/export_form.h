// The walk of an export-form host document, for every reader of one: the export, the
// command-line tool and the tests. The document is untrusted: every offset and length in it
// is checked against the block before anything is read there, and the walk stops at the
// first that leads outside it with an error that names what broke and where. The export
// turns any error into bad input (code 1); the tool into its message. Header-only: the tool
// links the shipped library, which exports none of it.
//
// Beside the walk, the rules by which the export chooses the records it writes and the
// characters it refuses in a style name.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "format/byte_view.h"
#include "format/layout.h"

namespace cssfilter::export_form {

// Where the walk broke: which part of the document, at which offset, the 1-based number of
// the entry, section or record (0 for the others), and the value read there that broke it,
// where there is one (a tag, a record size).
struct Error {
  enum class Part : std::uint8_t {
    EntryOffset,    // the header's entryOffset lies beyond the block (`offset` is it)
    FixedEntry,     // fixed-size entry `number` at `offset` does not fit
    SectionOffset,  // the header's sectionOffset lies beyond the block (`offset` is it)
    SectionTag,     // section `number` at `offset` has the tag `value`, whose high 16 bits are not 2
    Section,        // section `number` at `offset` does not fit
    TableHeader,    // the style table header at `offset` does not fit
    FirstRecord,    // the first record, at `offset` by the table's lengths, lies outside the block
    Record,         // record `number` at `offset` (recordSize `value` when it was read) does not fit
  };
  Part part;
  std::size_t offset;
  std::size_t number = 0;
  std::uint64_t value = 0;
};

// The header checks the export makes before it reads anything else: what the 14-byte
// header at the start of a block of `documentSize` bytes says is wrong with the document.
enum class HeaderFault : std::uint8_t {
  None,
  TooShort,       // the block is not longer than its header
  VersionTooNew,  // above the newest version the export reads (code 10)
  VersionTooOld,  // below the oldest one
  NoSections,     // sectionCount is 0
  SectionOffsetInHeader,
};
HeaderFault headerFault(ByteView header, std::size_t documentSize);
// Of those, the faults of the way to the sections (NoSections, SectionOffsetInHeader) alone,
// whatever the version: for readers that list a document of any version.
HeaderFault sectionFault(ByteView header);

struct SectionSpan {
  std::size_t offset;  // of its tag
  std::uint32_t tag;
  std::size_t dataOffset;
  std::uint32_t dataLength;
};
struct FixedEntrySpan {
  std::size_t offset;
  std::uint32_t variableLength;
};

// The way to the style table and its header. The fields of the table header are those read
// before the walk stopped (0 for the rest).
struct StyleTableWalk {
  std::optional<Error> error;
  bool tableReached = false;  // the walk got past the sections or entries
  std::size_t tableOffset = 0;
  std::uint32_t tableLength = 0;
  std::uint16_t baseLength = 0, extraLengthA = 0, extraLengthB = 0, styleCount = 0;
  // A table of 48 bytes or less, or of no styles, holds none: the export writes nothing.
  bool holdsStyles = false;
  std::size_t firstRecordOffset = 0;  // when it holds styles and nothing broke
};

// Walks from the header past the fixed-size entries (when the header counts any) or else
// the named sections, calling `onEntry(FixedEntrySpan)` or `onSection(SectionSpan)` for each
// in order, to the style table, whose header it reads; for a table that holds styles it
// checks that the first record's 274-byte header lies in the block. Entries are not
// followed by sections: with entries, the sections are not looked at.
template <typename OnSection, typename OnEntry>
StyleTableWalk walkToStyleTable(ByteView document, OnSection&& onSection, OnEntry&& onEntry);
StyleTableWalk walkToStyleTable(ByteView document);

struct RecordSpan {
  std::size_t offset;
  std::uint32_t size;
};

// Walks the `walk.styleCount` records from the first: reads each 274-byte header through
// `source` (`source.size()`, and `source.read(offset, length, out)`, false when the bytes
// do not lie in the block), checks that its recordSize is at least the header's and that
// the record ends in the block, and calls `onRecord(number, RecordSpan, header)`. Stops at
// the first record that breaks. Records are read in order, each once, after the one before.
template <typename Source, typename OnRecord>
std::optional<Error> walkRecords(Source& source, const StyleTableWalk& walk, OnRecord&& onRecord);

// A ByteView as a source of walkRecords.
class ViewSource {
 public:
  explicit ViewSource(ByteView view) : view_(view) {}
  std::size_t size() const { return view_.size(); }
  bool read(std::size_t offset, std::size_t length, unsigned char* out) const {
    if (!view_.contains(offset, length)) return false;
    if (length != 0) std::memcpy(out, view_.data() + offset, length);
    return true;
  }

 private:
  ByteView view_;
};

// ---- Which records the export writes, and the names it refuses ----------------------------

// The UTF-16 units of a style name: `nameBytes` holds the bytes after the record header that
// the name may take (at most nameLength, never beyond the record; see nameBytesOf), and the
// name ends at its first zero unit.
std::size_t nameBytesOf(std::uint16_t nameLength, std::uint32_t recordSize);
void decodeName(const unsigned char* nameBytes, std::size_t byteCount, std::u16string& name);

enum class RecordChoice : std::uint8_t {
  NoName,        // nameLength 2 or less
  OtherKind,     // neither a paragraph nor a character style
  DefaultStyle,  // the first record named "[NORMAL]" (basic Latin letters in any case)
  Written,       // the rest: each gives a rule unless its reduction leaves nothing
};

// The export's choice of records, in table order: only the first "[NORMAL]" is the host's
// default style; a later one is an ordinary style.
class RecordChooser {
 public:
  RecordChoice choose(std::uint16_t nameLength, std::uint16_t styleKind, std::u16string_view name);

 private:
  bool defaultFound_ = false;
};

// The style named "body" (basic Latin letters in any case): a style based on it keeps every
// value it spells out.
bool isBodyName(std::u16string_view name);

// The characters a selector text may not hold, in the name's ANSI form: each would change
// the meaning of the rule, so a style named with one is refused (code 11).
constexpr bool isRefusedInSelector(char32_t c) {
  return c == '#' || c == '{' || c == '}' || c == '/' || c == '@' || c == '\\';
}

// ---- Definitions ------------------------------------------------------------------------------
namespace detail {

// Whether `name` is `text` (upper-case basic Latin, or lower-case) with the basic Latin
// letters of `name` folded to the case of `text`.
inline bool nameIs(std::u16string_view name, std::u16string_view text, bool upper) {
  if (name.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = name[i];
    if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (!upper && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != text[i]) return false;
  }
  return true;
}

}  // namespace detail

inline HeaderFault headerFault(ByteView header, std::size_t documentSize) {
  using layout::ExportHeader;
  if (documentSize <= ExportHeader::size || !header.contains(0, ExportHeader::size))
    return HeaderFault::TooShort;
  const std::uint16_t version = *header.read<ExportHeader::Version>();
  // A newer host's document is reported as such whatever else its header holds.
  if (version > layout::kMaxVersion) return HeaderFault::VersionTooNew;
  if (version < layout::kMinVersion) return HeaderFault::VersionTooOld;
  return sectionFault(header);
}

inline HeaderFault sectionFault(ByteView header) {
  using layout::ExportHeader;
  if (!header.contains(0, ExportHeader::size)) return HeaderFault::TooShort;
  if (*header.read<ExportHeader::SectionCount>() == 0) return HeaderFault::NoSections;
  if (*header.read<ExportHeader::SectionOffset>() < ExportHeader::size)
    return HeaderFault::SectionOffsetInHeader;
  return HeaderFault::None;
}

inline StyleTableWalk walkToStyleTable(ByteView document) {
  return walkToStyleTable(
      document, [](const SectionSpan&) {}, [](const FixedEntrySpan&) {});
}

inline std::size_t nameBytesOf(std::uint16_t nameLength, std::uint32_t recordSize) {
  const std::size_t room =
      recordSize > layout::RecordHeader::size ? recordSize - layout::RecordHeader::size : 0;
  return std::min<std::size_t>(nameLength, room) / 2 * 2;
}

inline void decodeName(const unsigned char* nameBytes, std::size_t byteCount, std::u16string& name) {
  name.clear();
  for (std::size_t i = 0; i + 1 < byteCount; i += 2) {
    const auto unit = static_cast<char16_t>(loadLittleEndian<std::uint16_t>(nameBytes + i));
    if (unit == 0) break;
    name += unit;
  }
}

inline RecordChoice RecordChooser::choose(std::uint16_t nameLength, std::uint16_t styleKind,
                                          std::u16string_view name) {
  if (nameLength <= 2) return RecordChoice::NoName;
  if (styleKind != layout::kParagraphStyle && styleKind != layout::kCharacterStyle)
    return RecordChoice::OtherKind;
  if (!defaultFound_ && nameLength >= 9 && detail::nameIs(name, u"[NORMAL]", true)) {
    defaultFound_ = true;
    return RecordChoice::DefaultStyle;
  }
  return RecordChoice::Written;
}

inline bool isBodyName(std::u16string_view name) { return detail::nameIs(name, u"body", false); }

template <typename OnSection, typename OnEntry>
StyleTableWalk walkToStyleTable(ByteView document, OnSection&& onSection, OnEntry&& onEntry) {
  using layout::ExportHeader;
  using layout::FixedEntry;
  using layout::NamedSection;
  using layout::StyleTable;
  StyleTableWalk walk;
  const auto fail = [&walk](Error error) {
    walk.error = error;
    return walk;
  };
  // `position` moved forward by `length` bytes, or nullopt when that leaves the block (its
  // very end is inside). Positions never exceed the block size, so the sum cannot wrap.
  const auto advance = [&document](std::size_t position, std::uint64_t length) -> std::optional<std::size_t> {
    if (position > document.size() || length > document.size() - position) return std::nullopt;
    return position + static_cast<std::size_t>(length);
  };
  const std::optional<std::uint16_t> entryCount = document.read<ExportHeader::EntryCount>();
  if (!entryCount) return fail({Error::Part::EntryOffset, 0});
  std::size_t table = 0;
  if (*entryCount != 0) {
    const std::optional<std::uint32_t> entryOffset = document.read<ExportHeader::EntryOffset>();
    std::optional<std::size_t> at = entryOffset ? advance(0, *entryOffset) : std::nullopt;
    if (!at) return fail({Error::Part::EntryOffset, entryOffset.value_or(0)});
    for (std::uint16_t i = 0; i < *entryCount; ++i) {
      const std::optional<std::uint32_t> variableLength = document.read<FixedEntry::VariableLength>(*at);
      const std::optional<std::size_t> next =
          variableLength ? advance(*at, FixedEntry::size + std::uint64_t{*variableLength}) : std::nullopt;
      if (!next) return fail({Error::Part::FixedEntry, *at, i + 1u});
      onEntry(FixedEntrySpan{*at, *variableLength});
      at = next;
    }
    table = *at;
  } else {
    const std::optional<std::uint16_t> sectionCount = document.read<ExportHeader::SectionCount>();
    const std::optional<std::uint32_t> sectionOffset = document.read<ExportHeader::SectionOffset>();
    std::optional<std::size_t> at = sectionCount && sectionOffset ? advance(0, *sectionOffset) : std::nullopt;
    if (!at) return fail({Error::Part::SectionOffset, sectionOffset.value_or(0)});
    for (std::uint16_t i = 0; i < *sectionCount; ++i) {
      const std::optional<std::uint32_t> tag = document.read<NamedSection::Tag>(*at);
      if (!tag) return fail({Error::Part::Section, *at, i + 1u});
      if ((*tag >> 16) != NamedSection::kTagHigh) return fail({Error::Part::SectionTag, *at, i + 1u, *tag});
      const std::optional<std::size_t> dataAt =
          advance(*at, NamedSection::nameOffset + 2 * ((std::uint64_t{*tag} & 0xFFFFu) + 1u));
      const std::optional<std::uint32_t> dataLength =
          dataAt ? document.readAt<std::uint32_t>(*dataAt) : std::nullopt;
      const std::optional<std::size_t> next =
          dataLength ? advance(*dataAt, 4 + std::uint64_t{*dataLength}) : std::nullopt;
      if (!next) return fail({Error::Part::Section, *at, i + 1u});
      onSection(SectionSpan{*at, *tag, *dataAt + 4, *dataLength});
      at = next;
    }
    table = *at;
  }

  walk.tableReached = true;
  walk.tableOffset = table;
  // The table length alone can say that the table holds no styles, whatever follows it;
  // the rest of the table header is read where it fits.
  const std::optional<std::uint32_t> tableLength = document.read<StyleTable::TableLength>(table);
  if (!tableLength) return fail({Error::Part::TableHeader, table});
  walk.tableLength = *tableLength;
  const std::optional<std::uint16_t> styleCount = document.read<StyleTable::StyleCount>(table);
  if (styleCount) {
    // The three lengths lie before the style count, so they are in the block too.
    walk.styleCount = *styleCount;
    walk.baseLength = *document.read<StyleTable::BaseLength>(table);
    walk.extraLengthA = *document.read<StyleTable::ExtraLengthA>(table);
    walk.extraLengthB = *document.read<StyleTable::ExtraLengthB>(table);
  }
  if (*tableLength <= StyleTable::kMinTableLength) return walk;
  if (!styleCount) return fail({Error::Part::TableHeader, table});
  if (*styleCount == 0) return walk;
  walk.holdsStyles = true;
  const std::uint64_t recordsStart =
      StyleTable::firstRecordBase + std::uint64_t{walk.baseLength} + walk.extraLengthA + walk.extraLengthB;
  const std::optional<std::size_t> first = advance(table, recordsStart);
  if (!first || !document.contains(*first, layout::RecordHeader::size))
    return fail({Error::Part::FirstRecord, first.value_or(table), 1, recordsStart});
  walk.firstRecordOffset = *first;
  return walk;
}

template <typename Source, typename OnRecord>
std::optional<Error> walkRecords(Source& source, const StyleTableWalk& walk, OnRecord&& onRecord) {
  using Header = layout::RecordHeader;
  unsigned char header[Header::size];
  std::size_t position = walk.firstRecordOffset;
  for (std::size_t number = 1; number <= walk.styleCount; ++number) {
    if (!source.read(position, Header::size, header)) return Error{Error::Part::Record, position, number};
    const std::uint32_t recordSize = loadLittleEndian<std::uint32_t>(header + Header::RecordSize::offset);
    if (recordSize < Header::size || recordSize > source.size() - position)
      return Error{Error::Part::Record, position, number, recordSize};
    onRecord(number, RecordSpan{position, recordSize}, static_cast<const unsigned char*>(header));
    position += recordSize;
  }
  return std::nullopt;
}

}  // namespace cssfilter::export_form
