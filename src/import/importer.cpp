// The import driver: argument checks and decoding, the reading, the walk over every
// selector of every rule, and the names: each converted once, duplicates found by style.
#include "import/importer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "css/parser.h"
#include "format/filter_failure.h"
#include "model/colour.h"
#include "platform/codepage.h"
#include "platform/probe.h"

namespace cssfilter {
namespace {

using layout::RecordHeader;

// The longest name a record's 16-bit name length can give, in characters: with its zero
// unit it takes 65,534 bytes.
constexpr std::size_t kLongestNameUnits = 32766;

constexpr std::uint16_t kByteOrderMark = 0xFEFF;
constexpr std::uint16_t kSwappedByteOrderMark = 0xFFFE;

// The UTF-16 text copied from the caller (`bytes`, mark included, terminator left out) as
// units in the machine's byte order, swapping the two bytes of every unit when `swapped`,
// with the terminating zero unit appended. False when it is longer than the conversion
// can count.
bool unitsOfWideText(std::string_view bytes, bool swapped, std::vector<char16_t>& units) {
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

Importer::Importer(const void* cssText, platform::GlobalHandle* styleDocumentOut)
    : input_(cssText), styleDocumentOut_(styleDocumentOut) {}

Importer::~Importer() { release(); }

void Importer::release() noexcept {
  writer_.release();
  nameText_ = std::string();
  for (PendingName& name : pendingNames_) name.wide = std::u16string();
  firstPendingName_ = pendingNameCount_ = 0;
  writtenNames_.clear();
  styleSeen_.clear();
  matched_ = flat::MatchedStyle{};
  readValues_ = ReadValues{};
  stylesheet_.reset();
}

void Importer::run() {
  decodeInput();
  if (parseStylesheet(*stylesheet_) != 0) failWith(FILTER_GENERAL_FAILURE);
  if (stylesheet_->rules().empty()) failWith(FILTER_GENERAL_FAILURE);
  styleSeen_.assign(stylesheet_->styleCount(), false);
  reserveRecords();

  // Document order: rules first to last, each rule's selectors in the order written.
  for (const flat::Rule& rule : stylesheet_->rules())
    for (const flat::Selector& selector : stylesheet_->selectorsOf(rule)) convertSelector(selector);
  while (pendingNameCount_ != 0) writeOldestName();

  const platform::GlobalHandle document = writer_.finish();
  std::memcpy(styleDocumentOut_, &document, sizeof document);
}

void Importer::reserveRecords() {
  // Every style of a kept rule gets a record (but for a repeated name or one too long for
  // a record) of at least its header and its name in UTF-16. The block is made that large
  // and a quarter more at once (the entries of the corpus's sheets add at most a tenth),
  // instead of growing, and being copied, record by record; where that does not suffice
  // it doubles from there.
  constexpr std::size_t kLargestRoom = std::numeric_limits<std::uint32_t>::max() - layout::ImportHeader::size;
  std::size_t bytes = 0;
  for (flat::StyleId style = 0; style < stylesheet_->styleCount() && bytes < kLargestRoom; ++style) {
    const std::size_t nameSize = stylesheet_->styleName(style).size();
    if (!stylesheet_->rulesOf(style).empty() && nameSize <= 4 * kLongestNameUnits)
      bytes += RecordHeader::size + 2 * (nameSize + 1);
  }
  writer_.reserveAhead(std::min(bytes + bytes / 4, kLargestRoom));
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

  // The 8-bit text the reader reads is the style sheet's: the caller's as copied, or the
  // conversion of the copy.
  stylesheet_ = std::make_unique<flat::Stylesheet>();
  const auto firstUnit = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
  std::size_t copiedBytes = 0;
  if (firstUnit == kByteOrderMark || firstUnit == kSwappedByteOrderMark) {
    std::vector<char16_t> units;
    platform::GrowingPages wideCopy;
    if (!platform::copyTerminated(input_, 2, wideCopy, copiedBytes)) failWith(FILTER_BAD_INPUT);
    const std::string_view copied(wideCopy.data(), copiedBytes);
    // Only the copy is used: should the caller have changed the mark since it was read, the
    // text is refused rather than read in an order it no longer claims.
    if (copied.compare(0, 2, std::string_view(reinterpret_cast<const char*>(head), 2)) != 0)
      failWith(FILTER_BAD_INPUT);
    if (!unitsOfWideText(copied, firstUnit == kSwappedByteOrderMark, units)) failWith(FILTER_BAD_INPUT);
    wideCopy.release();
    // The count takes in the mark; converting that many units after the mark takes in the
    // terminator instead, so the 8-bit text fits in exactly `count` bytes in any code page
    // that gives one byte per unit.
    const int count = platform::wideLength(units.data());
    if (count <= 0) failWith(FILTER_BAD_INPUT);
    // The reader stops at the first zero byte, the converted terminator at the latest.
    char* const text = stylesheet_->textRoom(static_cast<std::size_t>(count));
    std::memset(text, 0, static_cast<std::size_t>(count));
    if (platform::wideToAnsi(units.data() + 1, count, text, count) == 0) failWith(FILTER_BAD_INPUT);
  } else {
    if (!platform::copyTerminated(input_, 1, stylesheet_->textPages(), copiedBytes) || copiedBytes == 0)
      failWith(FILTER_BAD_INPUT);
    stylesheet_->setTextBytes(copiedBytes);
  }
}

void Importer::convertSelector(const flat::Selector& selector) {
  // A later selector of a style is a duplicate; its name is not even converted again.
  if (styleSeen_[selector.style]) return;
  styleSeen_[selector.style] = true;
  if (pendingNameCount_ == kNamesAhead) writeOldestName();
  PendingName& name = pendingNames_[(firstPendingName_ + pendingNameCount_) % kNamesAhead];
  // A record's name length has 16 bits: a longer name gets no record, since one whose
  // length contradicted its name would show the host another name, or none.
  if (!convertName(selector.text, name)) return;
  name.style = selector.style;
  if (!name.ascii) {
    name.hash = writtenNames_.hashOf(name.wide);
    writtenNames_.prefetch(name.hash);
  }
  ++pendingNameCount_;
}

void Importer::writeOldestName() {
  const PendingName& name = pendingNames_[firstPendingName_];
  firstPendingName_ = (firstPendingName_ + 1) % kNamesAhead;
  --pendingNameCount_;
  // Equivalent to comparing the stored length and the name bytes, terminator included, of
  // every record written so far: letter case is significant. A name of ASCII characters
  // is its style's own: no other text converts to it.
  if (!name.ascii && !writtenNames_.add(name.wide, name.hash)) return;
  writer_.beginRecord(name.wide.data(), static_cast<std::uint32_t>(name.wide.size() * 2));
  stylesheet_->matchedStyle(name.style, matched_);
  StyleConverter(matched_, writer_, readValues_).convert();
  writer_.endRecord();
}

bool Importer::convertName(std::string_view text, PendingName& name) {
  // No code page takes more than four bytes for one UTF-16 unit, so a longer text is
  // known to be too long without converting it.
  if (text.size() > 4 * kLongestNameUnits) return false;
  // ASCII characters are the same characters in every code page, so a name of them is
  // widened here, in one pass that also tells whether every byte was ASCII.
  name.wide.resize(text.size() + 1);
  char16_t* const wide = name.wide.data();
  unsigned bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    bits |= c;
    wide[i] = c;
  }
  wide[text.size()] = 0;
  name.ascii = bits < 0x80;
  if (!name.ascii) {
    // Any other name in one conversion of the zero-terminated text (every code page gives
    // at most one unit per byte); a text that does not convert gives the empty name.
    nameText_.assign(text);
    const int capacity = static_cast<int>(nameText_.size()) + 1;
    const int written = platform::ansiToWide(nameText_.c_str(), -1, name.wide.data(), capacity);
    name.wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  }
  return name.wide.size() <= kLongestNameUnits + 1;
}

}  // namespace cssfilter
