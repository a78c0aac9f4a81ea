// The generated document of large_export_document.h.
#include "support/large_export_document.h"

#include <cstdint>
#include <string>

#include "format/layout.h"

namespace cssfilter::testing {
namespace {

using RecordHeader = layout::RecordHeader;

// A fixed sequence of pseudo-random numbers, the same on every platform.
class Sequence {
 public:
  // Advances a 64-bit linear congruential generator; unsigned overflow wraps modulo 2^64, so every
  // platform gets the same states. The shift keeps the upper 31 bits, so results run from 0 to
  // 0x7FFFFFFF.
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Gives 0 to bound - 1 and uses up one draw; bound must not be zero.
  std::uint32_t below(std::uint32_t bound) { return next() % bound; }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// Takes one draw, plus a second for the long name in case 1. Adding or removing a draw here
// changes every style generated afterwards.
std::u16string nameOf(Sequence& random, int index) {
  std::u16string name = u"Style ";
  for (const char c : std::to_string(index)) name += static_cast<char16_t>(c);
  switch (random.below(16)) {
    case 0:
      name += u" \u00e9l\u00e9ment";  // Latin letters outside ASCII
      break;
    case 1:
      name.append(random.below(9000) + 1, u'n');  // longer than what is left in the buffer
      break;
    case 2:
      // Replaces the numbered name instead of extending it, so several styles can share this one.
      name = u"body";  // a based-on style that keeps every value of its followers
      break;
    default:
      break;
  }
  return name;
}

// The draw below(6) in largeExportDocument picks from these six entries, so the two must change
// together.
const char* const kFaces[] = {"Arial",           "Times New Roman", "",
                              "O'Brien \\ Sans", "Tab\tFace<x>",    "A face name of exactly 32 bytes!"};

}  // namespace

BuiltDocument largeExportDocument() {
  // Starts from the fixed seed on each call, so repeated calls make the same draws.
  Sequence random;
  HostDocumentBuilder builder;
  constexpr int kStyles = 3000;
  builder.record(StyleRecord::paragraph(u"[normal]").faceName("Arial"));
  // Starts at 1 because the [normal] record above is the first of the 3000.
  for (int i = 1; i < kStyles; ++i) {
    // 0 to 5 make a paragraph style and 6 to 9 a character style; 9 then has its kind overwritten
    // by a drawn value.
    const std::uint32_t kind = random.below(10);
    StyleRecord record =
        kind < 6 ? StyleRecord::paragraph(nameOf(random, i)) : StyleRecord::character(nameOf(random, i));
    if (kind == 9)
      record.set<RecordHeader::StyleKind>(static_cast<std::uint16_t>(random.below(4)));  // 0 to 3
    // Renames after nameOf has made its draws, so the sequence for later fields and styles is
    // undisturbed.
    if (i == 1500) record.name(u"[NORMAL]");  // a second default style is exported
    // C++17 evaluates each call in the chain before the arguments of the next, so the draws happen
    // from top to bottom and reordering the setters changes the data. The casts to int keep the
    // arithmetic signed: a parent draw of 0 gives -100 and 3199 gives 3099, past the last style at
    // 2999. Font heights run from 0 down to -210 in steps of 30.
    record.faceName(kFaces[random.below(6)])
        .set<RecordHeader::ParentIndex>(
            static_cast<std::int16_t>(static_cast<int>(random.below(kStyles + 200)) - 100))
        .set<RecordHeader::FontHeight>(static_cast<std::int16_t>(-static_cast<int>(random.below(8)) * 30))
        .set<RecordHeader::FontWeight>(random.below(3) == 0 ? 0 : (random.below(2) ? 700 : 400))
        .set<RecordHeader::Italic>(static_cast<std::uint8_t>(random.below(2)))
        .set<RecordHeader::Underline>(static_cast<std::uint8_t>(random.below(2)))
        .set<RecordHeader::StrikeOut>(static_cast<std::uint8_t>(random.below(2)))
        .set<RecordHeader::TextColour>(random.below(4) == 0 ? layout::kTextColourNotSet : random.next())
        .set<RecordHeader::BackColour>(random.below(3) == 0 ? layout::kBackColourNotSetAlt : random.next())
        .set<RecordHeader::ParagraphFlags>(static_cast<std::uint16_t>(random.next()))
        .set<RecordHeader::LeftIndent>(static_cast<std::int16_t>(random.next()))
        .set<RecordHeader::RightIndent>(static_cast<std::int16_t>(random.below(4) * 360))
        .set<RecordHeader::FirstLineIndent>(static_cast<std::int16_t>(static_cast<int>(random.below(3)) - 1))
        .set<RecordHeader::SpaceBefore>(static_cast<std::int16_t>(random.below(2000)))
        .set<RecordHeader::SpaceAfter>(static_cast<std::int16_t>(random.below(7) == 0 ? random.next() : 120))
        .set<RecordHeader::LineSpacing>(
            static_cast<std::uint16_t>(random.below(3) == 0 ? random.next() : 100))
        .set<RecordHeader::BorderFlags>(static_cast<std::uint16_t>(random.below(128)))
        .set<RecordHeader::BorderWidth>(static_cast<std::uint16_t>(random.below(100)))
        .set<RecordHeader::BorderDistance>(static_cast<std::uint16_t>(random.below(400)))
        .set<RecordHeader::ListType>(static_cast<std::uint16_t>(random.below(3) == 0 ? random.below(9) : 1))
        .set<RecordHeader::BulletChar>(
            static_cast<std::uint8_t>(random.below(2) ? 0xB7 : (random.below(2) ? 0x6F : 0x7F)))
        .set<RecordHeader::AttributeFlags>(random.below(5) == 0 ? 0 : random.next() & 0x1FF);
    builder.record(record);
  }
  return builder.build();
}

}  // namespace cssfilter::testing
