// The import driver: argument checks and decoding, the walk over every selector of every
// rule, the staging buffer and its flushes into the growing global memory block, and the
// block header.
#include "import/importer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "css/parser.h"
#include "format/filter_failure.h"
#include "model/colour.h"
#include "platform/codepage.h"
#include "platform/probe.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;

constexpr unsigned kBlockFlags = platform::kGlobalMoveable | platform::kGlobalZeroInit;
constexpr std::uint16_t kByteOrderMark = 0xFEFF;
constexpr std::uint16_t kSwappedByteOrderMark = 0xFFFE;

// Values up to this length are parsed again wherever they are read; only longer ones are
// remembered, which real style sheets hardly ever have.
constexpr std::size_t kShortValueBytes = 64;

// The UTF-16 text copied from the caller (`bytes`, mark included, terminator left out) as
// units in the machine's byte order, swapping the two bytes of every unit when `swapped`,
// with the terminating zero unit appended. False when it is longer than the conversion
// can count.
bool unitsOfWideText(const std::string& bytes, bool swapped, std::vector<char16_t>& units) {
  const std::size_t maxUnits = static_cast<std::size_t>(std::numeric_limits<int>::max()) - 1;
  if (bytes.size() / 2 > maxUnits) return false;
  units.resize(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < units.size(); ++i) {
    const unsigned first = static_cast<unsigned char>(bytes[2 * i]);
    const unsigned second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(swapped ? (first << 8) | second : first | (second << 8));
  }
  units.back() = 0;
  return true;
}

}  // namespace

Importer::Importer(void* reserved1, void* reserved2, const void* cssText,
                   platform::GlobalHandle* styleDocumentOut, void* reserved5, void* reserved6)
    : reserved1_(reserved1),
      reserved2_(reserved2),
      input_(cssText),
      styleDocumentOut_(styleDocumentOut),
      reserved5_(reserved5),
      reserved6_(reserved6) {}

Importer::~Importer() { release(); }

void Importer::release() noexcept {
  if (block_ != nullptr) {
    unlockBlock();
    platform::globalFree(block_);
    block_ = nullptr;
  }
  copiedText_ = std::string();
  staging_.reset();
  stagingCapacity_ = stagingUsed_ = recordStart_ = recordLength_ = 0;
  nameText_.clear();
  nameWide_.clear();
  writtenNames_.clear();
  styleSeen_.clear();
  matched_ = flat::MatchedStyle{};
  parsedLengths_.clear();
  parsedColours_.clear();
  parsedDecorations_.clear();
  stylesheet_.reset();
}

void Importer::run() {
  decodeInput();

  stylesheet_ = std::make_unique<flat::Stylesheet>();
  if (parseStylesheet(std::move(copiedText_), *stylesheet_) != 0) failWith(FILTER_GENERAL_FAILURE);
  if (stylesheet_->rules().empty()) failWith(FILTER_GENERAL_FAILURE);
  styleSeen_.assign(stylesheet_->styleCount(), false);

  // Document order: rules first to last, each rule's selectors in the order written.
  for (const flat::Rule& rule : stylesheet_->rules())
    for (const flat::Selector& selector : stylesheet_->selectorsOf(rule)) convertSelector(selector);

  if (recordCount_ != 0) {
    flush(true);
    if (blockCapacity_ != blockSize_) {
      // The block grew ahead of its contents; it ends exactly as long as they are.
      platform::GlobalHandle trimmed = platform::globalReAlloc(block_, blockSize_, kBlockFlags);
      if (trimmed == nullptr) failWith(FILTER_OUT_OF_MEMORY);
      block_ = trimmed;
      blockCapacity_ = blockSize_;
    }
  } else {
    block_ = platform::globalAlloc(kBlockFlags, layout::ImportHeader::size);
    if (block_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  }

  MutableByteView document(lockBlock(), blockSize_);
  document.write<layout::ImportHeader::BlockSize>(blockSize_);
  document.write<layout::ImportHeader::FirstRecordOffset>(firstRecordOffset_);
  document.write<layout::ImportHeader::DocumentConstant>(documentConstant_);
  document.write<layout::ImportHeader::RecordCount>(static_cast<std::uint32_t>(recordCount_));
  unlockBlock();

  std::memcpy(styleDocumentOut_, &block_, sizeof block_);
  block_ = nullptr;
}

void Importer::decodeInput() {
  if (platform::isBadReadPtr(styleDocumentOut_, 8) || platform::isBadWritePtr(styleDocumentOut_, 8))
    failWith(FILTER_GENERAL_FAILURE);
  // The caller's text is read once, by copies that report memory they cannot read instead
  // of faulting, and only the copy is used from then on: the first two bytes decide the
  // form, then the whole text is copied up to its terminator.
  unsigned char head[2];
  const std::size_t headBytes = platform::copyReadablePrefix(head, input_, sizeof head);
  // The first byte decides emptiness; the second is part of any non-empty text (at least
  // its terminator), so a text whose first two bytes cannot be read is not a readable text.
  if (headBytes == 0 || head[0] == 0 || headBytes < 2) failWith(FILTER_BAD_INPUT);

  const auto firstUnit = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
  if (firstUnit == kByteOrderMark || firstUnit == kSwappedByteOrderMark) {
    std::vector<char16_t> units;
    if (!platform::copyTerminated(input_, 2, copiedText_)) failWith(FILTER_BAD_INPUT);
    // Only the copy is used: should the caller have changed the mark since it was read, the
    // text is refused rather than read in an order it no longer claims.
    if (copiedText_.compare(0, 2, reinterpret_cast<const char*>(head), 2) != 0) failWith(FILTER_BAD_INPUT);
    if (!unitsOfWideText(copiedText_, firstUnit == kSwappedByteOrderMark, units)) failWith(FILTER_BAD_INPUT);
    copiedText_ = std::string();
    // The count takes in the mark; converting that many units after the mark takes in the
    // terminator instead, so the 8-bit text fits in exactly `count` bytes in any code page
    // that gives one byte per unit.
    const int count = platform::wideLength(units.data());
    if (count <= 0) failWith(FILTER_BAD_INPUT);
    // The reader stops at the first zero byte, the converted terminator at the latest.
    copiedText_.assign(static_cast<std::size_t>(count), '\0');
    if (platform::wideToAnsi(units.data() + 1, count, copiedText_.data(), count) == 0)
      failWith(FILTER_BAD_INPUT);
  } else {
    if (!platform::copyTerminated(input_, 1, copiedText_) || copiedText_.empty()) failWith(FILTER_BAD_INPUT);
  }

  staging_ = std::make_unique<unsigned char[]>(kStagingCapacity);
  stagingCapacity_ = kStagingCapacity;
  stagingUsed_ = recordStart_ = recordLength_ = 0;
}

void Importer::convertSelector(const flat::Selector& selector) {
  // A later selector of a style whose record exists is a duplicate; its name is not even
  // converted again.
  if (styleSeen_[selector.style]) return;
  convertName(selector.text);
  if (isDuplicateName(selector.style)) return;

  beginRecord();
  stylesheet_->matchedStyle(selector.style, matched_);
  convertStyle();
  std::memcpy(staging_.get() + recordStart_, header_.data(), header_.size());
}

void Importer::convertName(std::string_view text) {
  // The name in UTF-16 with its terminating zero unit, in one conversion of the
  // zero-terminated text (every code page gives at most one unit per byte); a text that
  // does not convert gives the empty name.
  nameText_.assign(text);
  nameWide_.clear();
  if (nameText_.size() < static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
    const int capacity = static_cast<int>(nameText_.size()) + 1;
    nameWide_.resize(static_cast<std::size_t>(capacity));
    const int written = platform::ansiToWide(nameText_.c_str(), -1, nameWide_.data(), capacity);
    nameWide_.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  }
  nameBytes_ = static_cast<std::uint32_t>(nameWide_.size() * 2);
}

bool Importer::isDuplicateName(flat::StyleId style) {
  // Equivalent to comparing the stored length and the name bytes, terminator included, of
  // every record written so far: letter case is significant. The header's name length
  // has 16 bits: a longer name can never be compared equal to a record's stored length,
  // so such names never count as duplicates, nor make a later one.
  if (nameBytes_ > 0xFFFF) return false;
  styleSeen_[style] = true;
  const bool ascii = !nameWide_.empty() && std::all_of(nameText_.begin(), nameText_.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
  if (ascii) return false;  // the first selector of its style: no other name is the same
  return !writtenNames_.insert(nameWide_).second;
}

void Importer::beginRecord() {
  ++recordCount_;
  recordStart_ = stagingUsed_;
  recordLength_ = 0;
  tableMode_ = false;

  header_.fill(0);
  // Lengths of 64 KiB or more keep their low 16 bits: the field has no room for more.
  setHeader<RecordHeader::NameLength>(static_cast<std::uint16_t>(nameBytes_));
  setHeader<RecordHeader::TextColour>(layout::kTextColourNotSet);
  setHeader<RecordHeader::BackColour>(layout::kBackColourNotSet);

  append(header_.data(), header_.size());
  append(nameWide_.data(), nameBytes_);
}

void Importer::append(const void* bytes, std::size_t length) {
  if (length > stagingCapacity_ - stagingUsed_) {
    if (recordStart_ != 0) flush(false);
    if (length > stagingCapacity_ - stagingUsed_) {
      // A record that does not fit even alone: grow to exactly the size it needs. The record
      // size is a 32-bit field, so a record cannot grow beyond that.
      if (length > std::numeric_limits<std::uint32_t>::max() - stagingUsed_) failWith(FILTER_OUT_OF_MEMORY);
      const std::size_t capacity = stagingUsed_ + length;
      auto grown = std::make_unique<unsigned char[]>(capacity);
      if (stagingUsed_ != 0) std::memcpy(grown.get(), staging_.get(), stagingUsed_);
      staging_ = std::move(grown);
      stagingCapacity_ = capacity;
      recordStart_ = stagingUsed_ - recordLength_;
    }
  }
  if (length != 0) std::memcpy(staging_.get() + recordStart_ + recordLength_, bytes, length);
  recordLength_ += length;
  stagingUsed_ += length;
  setHeader<RecordHeader::RecordSize>(static_cast<std::uint32_t>(recordLength_));
}

void Importer::flush(bool final) {
  const std::size_t moving = final ? stagingUsed_ : stagingUsed_ - recordLength_;
  if (moving == 0) return;
  // The block header holds the size in 32 bits.
  if (moving > std::numeric_limits<std::uint32_t>::max() - blockSize_) failWith(FILTER_OUT_OF_MEMORY);
  const std::size_t grownSize = blockSize_ + moving;

  if (grownSize > blockCapacity_) {
    // Twice the size at least, so that a growing block is copied a bounded number of times
    // in all (growing by exactly each batch copies it once per batch); the end of run()
    // trims it to its exact size.
    constexpr std::size_t kLargestBlock = std::numeric_limits<std::uint32_t>::max();
    const std::size_t capacity = std::max(grownSize, std::min(2 * blockCapacity_, kLargestBlock));
    if (block_ != nullptr) {
      platform::GlobalHandle grown = platform::globalReAlloc(block_, capacity, kBlockFlags);
      if (grown == nullptr) failWith(FILTER_OUT_OF_MEMORY);  // the old block stays ours and is freed
      block_ = grown;
    } else {
      // The first 16 bytes stay zero until the block header is written at the end.
      block_ = platform::globalAlloc(kBlockFlags, capacity);
      if (block_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
    }
    blockCapacity_ = capacity;
  }
  auto* data = static_cast<unsigned char*>(lockBlock());
  std::memcpy(data + blockSize_, staging_.get(), moving);
  blockSize_ = static_cast<std::uint32_t>(grownSize);
  unlockBlock();

  if (final) {
    recordLength_ = 0;
  } else if (recordLength_ != 0) {
    std::memmove(staging_.get(), staging_.get() + recordStart_, recordLength_);
  }
  stagingUsed_ = recordLength_;
  recordStart_ = 0;
}

void* Importer::lockBlock() {
  lockedBlock_ = platform::globalLock(block_);
  if (lockedBlock_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  return lockedBlock_;
}

void Importer::unlockBlock() noexcept {
  if (lockedBlock_ == nullptr) return;
  platform::globalUnlock(block_);
  lockedBlock_ = nullptr;
}

void Importer::writeEntryHead(std::uint32_t size, std::uint32_t kind, std::uint32_t code,
                              std::uint32_t valueType) {
  using layout::AttributeEntry;
  MutableByteView entry(entry_.data(), entry_.size());
  entry.write<AttributeEntry::Size>(size);
  entry.write<AttributeEntry::Kind>(kind);
  entry.write<AttributeEntry::Code>(code);
  entry.write<AttributeEntry::ValueType>(valueType);
  entry.write<AttributeEntry::Reserved>(0);
  append(entry_.data(), entry_.size());
}

void Importer::writeKeywordEntry(std::uint32_t kind, std::uint32_t code) {
  writeEntryHead(layout::AttributeEntry::kKeywordSize, kind, code, 0);
}

void Importer::writeNumericEntry(std::uint32_t kind, std::uint32_t unitCode, std::int32_t value) {
  using layout::AttributeEntry;
  writeEntryHead(AttributeEntry::kNumericSize, kind, unitCode, AttributeEntry::kNumericValueType);
  unsigned char payload[4];
  storeLittleEndian<std::int32_t>(payload, value);
  append(payload, sizeof payload);
}

void Importer::writeDisplayEntry(std::uint32_t code) {
  // In table mode the head announces 52 bytes: the table-cell block that completes the entry
  // is appended by the table-cell conversion, right after this head.
  using layout::AttributeEntry;
  writeEntryHead(tableMode_ ? AttributeEntry::kTableDisplaySize : AttributeEntry::kKeywordSize,
                 layout::entry_kind::kDisplay, code, 0);
}

void Importer::addAttributeFlags(std::uint32_t bits) {
  setHeader<RecordHeader::AttributeFlags>(headerField<RecordHeader::AttributeFlags>() | bits);
}

void Importer::addParagraphAttributeFlags(std::uint32_t bits) {
  setHeader<RecordHeader::ParagraphAttributeFlags>(headerField<RecordHeader::ParagraphAttributeFlags>() |
                                                   bits);
}

std::string_view Importer::valueText(PropertyId id) const {
  const flat::Declaration* declaration = matched_[id];
  return declaration == nullptr ? std::string_view() : declaration->value;
}

LengthValue Importer::lengthOf(PropertyId id) {
  const flat::Declaration* declaration = matched_[id];
  if (declaration == nullptr) return parseLength({});
  if (declaration->value.size() <= kShortValueBytes) return parseLength(declaration->value);
  const auto [found, inserted] = parsedLengths_.try_emplace(declaration);
  if (inserted) found->second = parseLength(declaration->value);
  return found->second;
}

std::uint32_t Importer::colourOf(PropertyId id) {
  const flat::Declaration* declaration = matched_[id];
  if (declaration == nullptr) return parseColour({});
  if (declaration->value.size() <= kShortValueBytes) return parseColour(declaration->value);
  const auto [found, inserted] = parsedColours_.try_emplace(declaration, kNotAColour);
  if (inserted) found->second = parseColour(declaration->value);
  return found->second;
}

Importer::Decoration Importer::decorationOf(PropertyId id) {
  const flat::Declaration* declaration = matched_[id];
  if (declaration == nullptr) return {};
  const auto read = [](std::string_view words) {
    // Words separated by blanks, left to right; a later word wins for the field it touches.
    Decoration decoration;
    for (std::size_t position = 0; position < words.size();) {
      if (words[position] == ' ') {
        ++position;
        continue;
      }
      const std::size_t end = std::min(words.find(' ', position), words.size());
      switch (valueIdOf(words.substr(position, end - position))) {
        case value::kNone:
          decoration.underline = 0;
          decoration.strikeOut = 0;
          break;
        case value::kLineThrough:
          decoration.strikeOut = 1;
          break;
        case value::kUnderline:
          decoration.underline = 1;
          break;
        default:  // overline, blink and unknown words have no host equivalent
          break;
      }
      position = end;
    }
    return decoration;
  };
  if (declaration->value.size() <= kShortValueBytes) return read(declaration->value);
  const auto [found, inserted] = parsedDecorations_.try_emplace(declaration);
  if (inserted) found->second = read(declaration->value);
  return found->second;
}

}  // namespace cssfilter
