// Structure-aware fuzz target for the export: the input is not a document but a list of
// edits to the fields of a valid one, so that every run reaches the style table and the
// records and breaks them one field at a time: sizes and offsets that point elsewhere,
// past the block or inside themselves, name lengths beyond their record, parent positions
// that refer to the record itself, to each other in cycles or outside the table.
//
// Input: byte 0 picks one of the seed documents (seed_documents.cpp); then edits of six
// bytes each: an operation byte, an argument byte (which record, section or entry) and a
// 32-bit little-endian value. The low five bits of the operation byte choose the field
// (Field below), the high three how the value gives its new content (Mode below).
//
// Checks as the raw export target: the host's block is unchanged, a failure is one of the
// export's codes and writes no out-pointer, a returned text holds the reported bytes and a
// zero byte; every text is rules in the writer's layout; and file output gives the same
// result code and, on success, the same text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "export_text.h"
#include "format/layout.h"
#include "seed_documents.h"
#include "support/temp_file.h"

namespace {

using cssfilter::fuzz::check;
using cssfilter::fuzz::SeedDocument;
using cssfilter::testing::BuiltDocument;
using cssfilter::testing::Bytes;
using cssfilter::testing::TempFile;
namespace layout = cssfilter::layout;
using RecordHeader = layout::RecordHeader;
using StyleTable = layout::StyleTable;
using ExportHeader = layout::ExportHeader;

enum class Field : std::uint8_t {
  RecordSize,
  StyleKind,
  ParentIndex,
  NameLength,
  AttributeFlags,
  FontHeight,
  ParagraphFlags,
  LineSpacing,
  BorderFlags,
  BorderWidth,
  BorderDistance,
  ListType,
  BulletChar,
  TextColour,
  FaceName,  // the value's low byte repeated over value >> 8 bytes of the face (up to 40)
  NameUnit,  // one UTF-16 unit of the name: unit value & 0xFFFF at position value >> 16
  Version,
  SectionCount,
  SectionOffset,
  EntryCount,
  EntryOffset,
  TableLength,
  BaseLength,
  ExtraLengthA,
  ExtraLengthB,
  StyleCount,
  SectionTag,
  SectionDataLength,
  EntryVariableLength,
  Truncate,  // the document cut to value modulo its size
  Extend,    // value & 0xFFF bytes appended, each value >> 24
  Count
};

enum class Mode : std::uint8_t {
  Raw,        // the value, cut to the field's width
  Nudge,      // the field's present content plus the value read as a signed byte
  FromLimit,  // the field's limit (below) plus the value read as a signed byte
  Special,    // one of the boundary values of kSpecial
  Position,   // parent and style count: 0 to the record count + 1 (itself, the others,
              // none, one past the table); other fields: 0 or 1
  // The last three modes are Raw again, so that half of all edits write any value.
};

constexpr std::array<std::uint32_t, 12> kSpecial = {
    0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

// The seed documents, built once; the records of every one lie inside the table.
const std::vector<SeedDocument>& seeds() {
  static const std::vector<SeedDocument> documents = cssfilter::fuzz::seedDocuments();
  return documents;
}

// The file the file-output exports go to, cut back to nothing by each of them.
TempFile& outputFile() {
  static TempFile file;
  return file;
}

class Editor {
 public:
  explicit Editor(const BuiltDocument& seed) : seed_(seed), bytes_(seed.bytes) {}

  Bytes& bytes() { return bytes_; }

  void apply(std::uint8_t op, std::uint8_t argument, std::uint32_t value) {
    const auto field = static_cast<Field>((op & 0x1F) % static_cast<int>(Field::Count));
    const auto mode = static_cast<Mode>(op >> 5);
    const std::size_t records = seed_.recordOffsets.size();
    const std::size_t record = records == 0 ? 0 : seed_.recordOffsets[argument % records];
    const std::size_t position = records == 0 ? 0 : argument % records + 1;  // counted from 1
    const std::size_t table = seed_.tableOffset;
    const std::size_t section =
        seed_.sectionOffsets.empty() ? 0 : seed_.sectionOffsets[argument % seed_.sectionOffsets.size()];
    const bool isRecordField = field <= Field::NameUnit;
    if (isRecordField && records == 0) return;

    switch (field) {
      case Field::RecordSize:
        return write<RecordHeader::RecordSize>(record, mode, value, bytes_.size() - record);
      case Field::StyleKind:
        return write<RecordHeader::StyleKind>(record, mode, value, 3);
      case Field::ParentIndex:
        return write<RecordHeader::ParentIndex>(record, mode, value, position, records);
      case Field::NameLength:
        return write<RecordHeader::NameLength>(record, mode, value, recordBytes(record) - RecordHeader::size);
      case Field::AttributeFlags:
        return write<RecordHeader::AttributeFlags>(record, mode, value, 0x1FF);
      case Field::FontHeight:
        return write<RecordHeader::FontHeight>(record, mode, value, 0x8000);
      case Field::ParagraphFlags:
        return write<RecordHeader::ParagraphFlags>(record, mode, value, 0xC0FF);
      case Field::LineSpacing:
        return write<RecordHeader::LineSpacing>(record, mode, value, 0x8000);
      case Field::BorderFlags:
        return write<RecordHeader::BorderFlags>(record, mode, value, 0x4F);
      case Field::BorderWidth:
        return write<RecordHeader::BorderWidth>(record, mode, value, 0);
      case Field::BorderDistance:
        return write<RecordHeader::BorderDistance>(record, mode, value, 0);
      case Field::ListType:
        return write<RecordHeader::ListType>(record, mode, value, 8);
      case Field::BulletChar:
        return write<RecordHeader::BulletChar>(record, mode, value, 0x7F);
      case Field::TextColour:
        if (argument & 0x80)
          return write<RecordHeader::BackColour>(record, mode, value, layout::kBackColourNotSet);
        return write<RecordHeader::TextColour>(record, mode, value, layout::kTextColourNotSet);
      case Field::FaceName: {
        const std::size_t length = (value >> 8) % 41;
        for (std::size_t i = 0; i < length; ++i)
          put(record + RecordHeader::faceNameOffset + i, 1, value & 0xFF);
        return;
      }
      case Field::NameUnit: {
        const std::size_t units = (recordBytes(record) - RecordHeader::size) / 2 + 2;
        return put(record + RecordHeader::nameOffset + 2 * ((value >> 16) % units), 2, value & 0xFFFF);
      }
      case Field::Version:
        return write<ExportHeader::Version>(0, mode, value, layout::kMaxVersion);
      case Field::SectionCount:
        return write<ExportHeader::SectionCount>(0, mode, value, seed_.sectionOffsets.size());
      case Field::SectionOffset:
        return write<ExportHeader::SectionOffset>(0, mode, value, bytes_.size());
      case Field::EntryCount:
        return write<ExportHeader::EntryCount>(0, mode, value, seed_.entryOffsets.size());
      case Field::EntryOffset:
        return write<ExportHeader::EntryOffset>(0, mode, value, bytes_.size());
      case Field::TableLength:
        return write<StyleTable::TableLength>(table, mode, value, bytes_.size() - table);
      case Field::BaseLength:
        return write<StyleTable::BaseLength>(table, mode, value, bytes_.size() - table);
      case Field::ExtraLengthA:
        return write<StyleTable::ExtraLengthA>(table, mode, value, 0);
      case Field::ExtraLengthB:
        return write<StyleTable::ExtraLengthB>(table, mode, value, 0);
      case Field::StyleCount:
        return write<StyleTable::StyleCount>(table, mode, value, records, records);
      case Field::SectionTag:
        return write<layout::NamedSection::Tag>(section, mode, value,
                                                std::uint32_t{layout::NamedSection::kTagHigh} << 16);
      case Field::SectionDataLength: {
        using DataLength = cssfilter::Field<std::uint32_t, 0>;  // after the tag and the name
        const std::size_t nameUnits = read(section, 2) + 1;
        const std::size_t at = section + layout::NamedSection::nameOffset + 2 * nameUnits;
        return write<DataLength>(at, mode, value, bytes_.size() - std::min(at, bytes_.size()));
      }
      case Field::EntryVariableLength: {
        if (seed_.entryOffsets.empty()) return;
        const std::size_t entry = seed_.entryOffsets[argument % seed_.entryOffsets.size()];
        return write<layout::FixedEntry::VariableLength>(entry, mode, value, bytes_.size() - entry);
      }
      case Field::Truncate:
        if (!bytes_.empty()) bytes_.resize(value % bytes_.size());
        return;
      case Field::Extend:
        bytes_.insert(bytes_.end(), value & 0xFFF, static_cast<unsigned char>(value >> 24));
        return;
      case Field::Count:
        return;
    }
  }

 private:
  // The record's true length in the seed (from its start to the next record or the end).
  std::size_t recordBytes(std::size_t record) const {
    const auto& starts = seed_.recordOffsets;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
      if (starts[i] == record) return starts[i + 1] - record;
    return seed_.bytes.size() - record;
  }

  std::uint32_t read(std::size_t at, std::size_t width) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && at + i < bytes_.size(); ++i)
      value |= std::uint32_t{bytes_[at + i]} << (8 * i);
    return value;
  }

  // Writes the low `width` bytes of value at `at`, as far as the document reaches.
  void put(std::size_t at, std::size_t width, std::uint32_t value) {
    for (std::size_t i = 0; i < width && at + i < bytes_.size(); ++i)
      bytes_[at + i] = static_cast<unsigned char>(value >> (8 * i));
  }

  // Gives the field F of the layout placed at `base` its new content.
  template <typename F>
  void write(std::size_t base, Mode mode, std::uint32_t value, std::size_t limit, std::size_t records = 0) {
    constexpr std::size_t width = sizeof(typename F::Type);
    const std::size_t at = base + F::offset;
    const auto delta =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(value & 0xFF)));
    switch (mode) {
      case Mode::Nudge:
        value = read(at, width) + delta;
        break;
      case Mode::FromLimit:
        value = static_cast<std::uint32_t>(limit) + delta;
        break;
      case Mode::Special:
        value = kSpecial[value % kSpecial.size()];
        break;
      case Mode::Position:
        value = static_cast<std::uint32_t>(value % (records + 2));
        break;
      default:
        break;
    }
    put(at, width, value);
  }

  const BuiltDocument& seed_;
  Bytes bytes_;
};

std::uint32_t readU32(const std::uint8_t* data) {
  return std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
         std::uint32_t{data[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& documents = seeds();
  const SeedDocument& seed = documents[size == 0 ? 0 : data[0] % documents.size()];
  Editor editor(seed.document);
  constexpr std::size_t kEditBytes = 6, kMaxEdits = 64;
  for (std::size_t at = 1, edits = 0; at + kEditBytes <= size && edits < kMaxEdits; at += kEditBytes, ++edits)
    editor.apply(data[at], data[at + 1], readU32(data + at + 2));
  const Bytes& document = editor.bytes();

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, document.empty() ? 1 : document.size());
  check(block != nullptr);
  const std::size_t blockBytes = GlobalSize(block);
  {
    void* bytes = GlobalLock(block);
    check(bytes != nullptr);
    if (!document.empty()) std::memcpy(bytes, document.data(), document.size());
    GlobalUnlock(block);
  }
  const Bytes before = [&] {
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    Bytes copy(bytes, bytes + blockBytes);
    GlobalUnlock(block);
    return copy;
  }();

  HGLOBAL text = nullptr;
  std::uint32_t byteCount = 0xDEADBEEF;
  const FilterError result = QZ_Export(block, INVALID_HANDLE_VALUE, &text, nullptr, &byteCount);
  if (result == FILTER_OK) {
    check(text != nullptr && GlobalSize(text) >= std::size_t{byteCount} + 1);
    const auto* chars = static_cast<const char*>(GlobalLock(text));
    check(chars != nullptr && chars[byteCount] == 0);
    const std::string_view css(chars, byteCount);
    cssfilter::fuzz::ruleNames(css);
    // The same document exported into a file gives the same text.
    TempFile& file = outputFile();
    file.seek(0);
    std::uint32_t fileByteCount = 0;
    check(QZ_Export(block, file.handle(), nullptr, nullptr, &fileByteCount) == FILTER_OK);
    check(fileByteCount == byteCount && file.contents() == css);
    GlobalUnlock(text);
    GlobalFree(text);
  } else {
    check(text == nullptr && byteCount == 0xDEADBEEF);
    check(result == FILTER_BAD_INPUT || result == FILTER_VERSION_TOO_NEW || result == FILTER_BAD_STYLE_NAME);
    TempFile& file = outputFile();
    file.seek(0);
    check(QZ_Export(block, file.handle(), nullptr, nullptr, nullptr) == result);
  }

  check(GlobalSize(block) == blockBytes);
  const auto* after = static_cast<const unsigned char*>(GlobalLock(block));
  check(after != nullptr && std::memcmp(after, before.data(), blockBytes) == 0);
  GlobalUnlock(block);
  GlobalFree(block);
  return 0;
}
