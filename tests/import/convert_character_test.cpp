// Character formatting: face names, sizes, weight, style, decoration and colours in the
// record header, and relative sizes as entries.
#include <gtest/gtest.h>

#include <string>

#include "format/layout.h"
#include "support/import_document.h"

namespace cssfilter::testing {
namespace {

using Entry = ImportedEntry;
namespace kind = layout::entry_kind;
constexpr std::uint32_t kPercent = layout::AttributeEntry::kUnitPercent;

// The face in both face fields, with its flag.
std::function<void(ImportedRecord&)> face(std::string narrow, std::u16string wide) {
  return [narrow, wide](ImportedRecord& r) {
    r.faceName = narrow;
    r.faceNameWide = wide;
    r.attributeFlags |= 0x1;
  };
}

std::function<void(ImportedRecord&)> height(std::int16_t twips) {
  return [twips](ImportedRecord& r) {
    r.fontHeight = twips;
    r.attributeFlags |= 0x2;
  };
}

std::function<void(ImportedRecord&)> relativeSize(std::int32_t percent) {
  return [percent](ImportedRecord& r) {
    r.entries = {Entry::numeric(kind::kRelativeFontSize, kPercent, percent)};
  };
}

const auto nothing = [](ImportedRecord&) {};

TEST(CharacterFormatting, FaceNames) {
  expectRecords({
      {"p { font-family: serif }", face("Times New Roman", u"Times New Roman")},
      {"p { font-family: sans-serif }", face("Arial", u"Arial")},
      {"p { font-family: cursive }", face("Comic Sans MS", u"Comic Sans MS")},
      {"p { font-family: fantasy }", face("Impact", u"Impact")},
      {"p { font-family: monospace }", face("Courier New", u"Courier New")},
      {"p { font-family: Georgia, serif }", face("Georgia", u"Georgia")},
      {"p { font-family: 'Times New Roman', serif }", face("Times New Roman", u"Times New Roman")},
      {"p { font-family: Serif }", face("Serif", u"Serif")},  // generic names compare exactly
      {"p { font: bold 12pt Arial }",
       [](ImportedRecord& r) {
         face("Arial", u"Arial")(r);
         height(-240)(r);
         r.fontWeight = 700;
         r.attributeFlags |= 0x4;
       }},
  });
}

TEST(CharacterFormatting, LongFaceNamesFillBothFieldsWithoutTerminator) {
  const std::string longFace = "Abcdefghijklmnopqrstuvwxyz Abcdefghijklm";  // 40 characters
  const std::u16string wide(longFace.begin(), longFace.begin() + 32);
  // A face far longer than the part of it that is converted for the fields.
  const std::string hugeFace(200, 'x');
  expectRecords({
      {"p { font-family: " + longFace + " }", face(longFace.substr(0, 32), wide)},
      {"p { font-family: " + hugeFace + " }", face(hugeFace.substr(0, 32), std::u16string(32, u'x'))},
  });
  // The reader checks the structure too: no zero byte inside the 32 bytes, zero padding
  // after a shorter face.
}

TEST(CharacterFormatting, FontSizes) {
  expectRecords({
      {"p { font-size: 12pt }", height(-240)},
      {"p { font-size: 16px }", height(-240)},
      {"p { font-size: 1in }", height(-1440)},
      {"p { font-size: 1cm }", height(-566)},
      {"p { font-size: 2pc }", height(-480)},
      {"p { font-size: 0.3mm }", height(-17)},
      {"p { font-size: 150% }", relativeSize(150)},
      {"p { font-size: 1.5em }", relativeSize(150)},
      {"p { font-size: 0.333em }", relativeSize(33)},  // truncated, not rounded
      // A bare number is admitted by the reader but is no length; zero sizes set nothing.
      {"p { font-size: 12 }", nothing},
      {"p { font-size: 0% }", nothing},
      {"p { font-size: 0pt }", nothing},
      {"p { font-size: 0em }", nothing},
  });
}

TEST(CharacterFormatting, WeightAndStyle) {
  const auto weight = [](std::uint16_t value) {
    return [value](ImportedRecord& r) {
      r.fontWeight = value;
      r.attributeFlags |= 0x4;
    };
  };
  const auto italic = [](std::uint8_t value) {
    return [value](ImportedRecord& r) {
      r.italic = value;
      r.attributeFlags |= 0x8;
    };
  };
  expectRecords({
      {"p { font-weight: normal }", weight(400)},
      {"p { font-weight: lighter }", weight(400)},
      {"p { font-weight: 100 }", weight(400)},
      {"p { font-weight: 500 }", weight(400)},
      {"p { font-weight: 600 }", weight(700)},
      {"p { font-weight: bold }", weight(700)},
      {"p { font-weight: bolder }", weight(700)},
      {"p { font-weight: 900 }", weight(700)},
      {"p { font-weight: BOLD }", nothing},  // kept in capitals by the reader, no keyword here
      {"p { font-style: italic }", italic(1)},
      {"p { font-style: normal }", italic(0)},
      {"p { font-style: oblique }", nothing},
  });
}

TEST(CharacterFormatting, TextDecorationWordsLeftToRight) {
  const auto decoration = [](std::uint8_t underline, std::uint8_t strikeOut, std::uint32_t bits) {
    return [=](ImportedRecord& r) {
      r.underline = underline;
      r.strikeOut = strikeOut;
      r.attributeFlags |= bits;
    };
  };
  expectRecords({
      {"p { text-decoration: underline }", decoration(1, 0, 0x10)},
      {"p { text-decoration: line-through }", decoration(0, 1, 0x20)},
      {"p { text-decoration: underline line-through }", decoration(1, 1, 0x30)},
      {"p { text-decoration: underline none }", decoration(0, 0, 0x30)},
      {"p { text-decoration: none underline }", decoration(1, 0, 0x30)},
      {"p { text-decoration: overline underline }", decoration(1, 0, 0x10)},
  });
}

TEST(CharacterFormatting, Colours) {
  expectRecords({
      {"p { color: #FF0000 }",
       [](ImportedRecord& r) {
         r.textColour = 0x000000FF;
         r.attributeFlags |= 0x80;
       }},
      {"p { background-color: #00FF00; color: navy }",
       [](ImportedRecord& r) {
         r.textColour = 0x00800000;
         r.backColour = 0x0000FF00;
         r.attributeFlags |= 0x180;
       }},
      {"p { color: rgb(1, 2, 3) }",
       [](ImportedRecord& r) {
         r.textColour = 0x00030201;
         r.attributeFlags |= 0x80;
       }},
      // The reader lets any text starting with rgb through; a colour it is not leaves the
      // not-set marker and the flag clear.
      {"p { color: rgbx }", nothing},
  });
}

}  // namespace
}  // namespace cssfilter::testing
