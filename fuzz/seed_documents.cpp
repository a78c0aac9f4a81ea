// The seed documents of the export fuzz targets, made with the host document builder of
// the tests.
#include "seed_documents.h"

namespace cssfilter::fuzz {
namespace {

using testing::Bytes;
using testing::HostDocumentBuilder;
using testing::StyleRecord;
using RecordHeader = layout::RecordHeader;

// Builds a fresh record on each call, so a caller can rename or change its copy without touching
// the others. It serves unchanged as Heading 1, as the starting point of Heading 2 and as the
// record behind the empty table. A changed value here therefore reaches two seed documents.
StyleRecord heading() {
  StyleRecord r = StyleRecord::paragraph(u"Heading 1").faceName("Arial");
  // Alignment, keep-with-next and widow control share the one ParagraphFlags field, so their bits
  // are combined in a single call.
  r.set<RecordHeader::FontHeight>(-320)
      .set<RecordHeader::FontWeight>(700)
      .set<RecordHeader::TextColour>(0x00800000)
      .set<RecordHeader::ParagraphFlags>(layout::paragraph_flag::kAlignCentre |
                                         layout::paragraph_flag::kKeepWithNext |
                                         layout::paragraph_flag::kWidows2)
      .set<RecordHeader::SpaceBefore>(240)
      .set<RecordHeader::SpaceAfter>(120)
      .set<RecordHeader::BorderFlags>(0x08 | 0x20)
      .set<RecordHeader::BorderWidth>(15)
      .set<RecordHeader::BorderDistance>(40);
  return r;
}

}  // namespace

// Builds every document in memory and writes nothing. The seed writer uses each file name as a
// path and truncates what is there, so the names must stay distinct or a later seed would replace
// an earlier one.
std::vector<SeedDocument> seedDocuments() {
  std::vector<SeedDocument> seeds;

  // "[NORMAL]" first (never exported), a paragraph style, a style based on it (reduced
  // against its parent) and a character style.
  {
    // Although never exported, this record still takes the first place in the table, and parent
    // indices count from 1 in record order. Heading 1 is therefore index 2.
    StyleRecord normal = StyleRecord::paragraph(u"[NORMAL]").faceName("Times New Roman");
    normal.set<RecordHeader::FontHeight>(-240).set<RecordHeader::FontWeight>(400);
    // Starts as a full copy of its parent, so just the font height (-280 against -320) and the
    // space before (120 against 240) differ when the export compares the two.
    StyleRecord second = heading();
    second.name(u"Heading 2")
        .set<RecordHeader::ParentIndex>(2)
        .set<RecordHeader::FontHeight>(-280)
        .set<RecordHeader::SpaceBefore>(120);
    // In the character styles here, AttributeFlags names exactly the formatting fields that are
    // set. Keep the two in step when adding or removing a field.
    StyleRecord emphasis = StyleRecord::character(u"Emphasis");
    emphasis.set<RecordHeader::Italic>(1)
        .set<RecordHeader::Underline>(1)
        .set<RecordHeader::TextColour>(0x000000FF)
        .set<RecordHeader::AttributeFlags>(layout::attribute::kItalic | layout::attribute::kUnderline |
                                           layout::attribute::kTextColour);
    seeds.push_back(
        {"based_on_and_character.doc",
         HostDocumentBuilder().record(normal).record(heading()).record(second).record(emphasis).build()});
  }
  // Lists, line spacing in both forms, indents and page breaks.
  {
    StyleRecord bullets = StyleRecord::paragraph(u"List Bullet");
    bullets.set<RecordHeader::ListType>(2)
        .set<RecordHeader::BulletChar>(0x6F)
        .set<RecordHeader::LeftIndent>(360)
        .set<RecordHeader::FirstLineIndent>(-360)
        .set<RecordHeader::LineSpacing>(150);
    StyleRecord numbers = StyleRecord::paragraph(u"List Number");
    // The high bit selects the other form of line spacing than the plain 150 of the bullets. 280
    // lies below 0x8000, so combining them keeps both parts: 0x8118.
    numbers.set<RecordHeader::ListType>(6)
        .set<RecordHeader::LineSpacing>(0x8000 | 280)
        .set<RecordHeader::ParagraphFlags>(
            layout::paragraph_flag::kPageBreak | layout::paragraph_flag::kKeepTogether |
            layout::paragraph_flag::kWidows4 | layout::paragraph_flag::kAlignJustify)
        .set<RecordHeader::RightIndent>(720)
        .set<RecordHeader::BackColour>(0x00F0F0F0);
    seeds.push_back(
        {"lists.doc", HostDocumentBuilder().version(1400).record(bullets).record(numbers).build()});
  }
  // The style table found after fixed-size entries, records placed by all three lengths.
  {
    StyleRecord code = StyleRecord::character(u"Code").faceName("Courier New");
    // The face name set through faceName() needs its attribute bit as well, hence four bits for
    // three set() fields.
    code.set<RecordHeader::FontHeight>(-200)
        .set<RecordHeader::StrikeOut>(1)
        .set<RecordHeader::BackColour>(0x00EEEEEE)
        .set<RecordHeader::AttributeFlags>(layout::attribute::kFaceName | layout::attribute::kFontHeight |
                                           layout::attribute::kStrikeOut | layout::attribute::kBackColour);
    seeds.push_back({"fixed_entries.doc", HostDocumentBuilder()
                                              .version(900)
                                              .entry(Bytes{1, 2, 3, 4})
                                              .entry()
                                              .recordPlacement(40, 6, 2)
                                              .record(code)
                                              .build()});
  }
  // Two named sections before the table; a table length of 48 holds no styles.
  seeds.push_back({"empty_table.doc", HostDocumentBuilder()
                                          .section(u"fonts", Bytes{9, 9})
                                          .section(u"styles")
                                          .tableLength(48)
                                          .record(heading())
                                          .build()});
  // A chain of based-on styles under a parent named Body (whose children are not reduced),
  // each reduced against the one before it.
  {
    StyleRecord body = StyleRecord::paragraph(u"Body").faceName("Georgia");
    body.set<RecordHeader::FontHeight>(-220)
        .set<RecordHeader::LeftIndent>(100)
        .set<RecordHeader::LineSpacing>(100);
    // Each style of the chain is copied from the finished one before it, so it repeats all the
    // inherited values and differs in the few set afterwards. Filling in a parent after the copy
    // would add differences.
    StyleRecord text = body;
    text.name(u"Text").set<RecordHeader::ParentIndex>(2).set<RecordHeader::SpaceAfter>(60);
    StyleRecord quote = text;
    // The copy also brings along the parent index 2 of Text, so it has to be overwritten. With
    // "[NORMAL]" at 1 and Body at 2, Text is 3.
    quote.name(u"Quote")
        .set<RecordHeader::ParentIndex>(3)
        .set<RecordHeader::Italic>(1)
        .set<RecordHeader::LeftIndent>(720);
    // Keeps the italics and the indent of 720 from Quote, leaving the font height and the list
    // type as its own differences.
    StyleRecord note = quote;
    note.name(u"Note")
        .set<RecordHeader::ParentIndex>(4)
        .set<RecordHeader::FontHeight>(-180)
        .set<RecordHeader::ListType>(3);
    StyleRecord strong = StyleRecord::character(u"Strong");
    // A character style based on a paragraph style, Note at index 5. Its italics repeat what Note
    // already has, while the weight is new.
    strong.set<RecordHeader::ParentIndex>(5)
        .set<RecordHeader::FontWeight>(700)
        .set<RecordHeader::Italic>(1)
        .set<RecordHeader::AttributeFlags>(layout::attribute::kFontWeight | layout::attribute::kItalic);
    // The order of these calls must match the parent indices above. A record inserted before
    // Strong would shift the later ones and leave some indices naming the wrong parent.
    seeds.push_back({"parent_chain.doc", HostDocumentBuilder()
                                             .record(StyleRecord::paragraph(u"[NORMAL]"))
                                             .record(body)
                                             .record(text)
                                             .record(quote)
                                             .record(note)
                                             .record(strong)
                                             .build()});
  }
  // A style name the export refuses as a selector.
  seeds.push_back({"bad_name.doc",
                   HostDocumentBuilder().record(StyleRecord::paragraph(u"a{b}").faceName("Arial")).build()});
  // The last seed takes the export target into its failure branch, which checks that neither the
  // text handle nor the byte count was written.
  return seeds;
}

}  // namespace cssfilter::fuzz
