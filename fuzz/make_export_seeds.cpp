// Writes the seed documents of the export fuzz target into the directory given on the
// command line. The seeds are committed as files under fuzz/corpus/export; run this again
// (target make_export_seeds, not part of the default build) only to change them.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/host_document.h"

namespace {

using cssfilter::testing::Bytes;
using cssfilter::testing::HostDocumentBuilder;
using cssfilter::testing::StyleRecord;
namespace layout = cssfilter::layout;
using H = layout::RecordHeader;

bool write(const std::string& directory, const char* name, const Bytes& bytes) {
  const std::string path = directory + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

StyleRecord heading() {
  StyleRecord r = StyleRecord::paragraph(u"Heading 1").faceName("Arial");
  r.set<H::FontHeight>(-320)
      .set<H::FontWeight>(700)
      .set<H::TextColour>(0x00800000)
      .set<H::ParagraphFlags>(layout::paragraph_flag::kAlignCentre | layout::paragraph_flag::kKeepWithNext |
                              layout::paragraph_flag::kWidows2)
      .set<H::SpaceBefore>(240)
      .set<H::SpaceAfter>(120)
      .set<H::BorderFlags>(0x08 | 0x20)
      .set<H::BorderWidth>(15)
      .set<H::BorderDistance>(40);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;

  // "[NORMAL]" first (never exported), a paragraph style, a style based on it (reduced
  // against its parent) and a character style.
  {
    StyleRecord normal = StyleRecord::paragraph(u"[NORMAL]").faceName("Times New Roman");
    normal.set<H::FontHeight>(-240).set<H::FontWeight>(400);
    StyleRecord second = heading();
    second.name(u"Heading 2").set<H::ParentIndex>(2).set<H::FontHeight>(-280).set<H::SpaceBefore>(120);
    StyleRecord emphasis = StyleRecord::character(u"Emphasis");
    emphasis.set<H::Italic>(1)
        .set<H::Underline>(1)
        .set<H::TextColour>(0x000000FF)
        .set<H::AttributeFlags>(layout::attribute::kItalic | layout::attribute::kUnderline |
                                layout::attribute::kTextColour);
    ok &= write(
        dir, "based_on_and_character.doc",
        HostDocumentBuilder().record(normal).record(heading()).record(second).record(emphasis).build().bytes);
  }
  // Lists, line spacing in both forms, indents and page breaks.
  {
    StyleRecord bullets = StyleRecord::paragraph(u"List Bullet");
    bullets.set<H::ListType>(2)
        .set<H::BulletChar>(0x6F)
        .set<H::LeftIndent>(360)
        .set<H::FirstLineIndent>(-360)
        .set<H::LineSpacing>(150);
    StyleRecord numbers = StyleRecord::paragraph(u"List Number");
    numbers.set<H::ListType>(6)
        .set<H::LineSpacing>(0x8000 | 280)
        .set<H::ParagraphFlags>(layout::paragraph_flag::kPageBreak | layout::paragraph_flag::kKeepTogether |
                                layout::paragraph_flag::kWidows4 | layout::paragraph_flag::kAlignJustify)
        .set<H::RightIndent>(720)
        .set<H::BackColour>(0x00F0F0F0);
    ok &= write(dir, "lists.doc",
                HostDocumentBuilder().version(1400).record(bullets).record(numbers).build().bytes);
  }
  // The style table found after fixed-size entries, records placed by all three lengths.
  {
    StyleRecord code = StyleRecord::character(u"Code").faceName("Courier New");
    code.set<H::FontHeight>(-200)
        .set<H::StrikeOut>(1)
        .set<H::BackColour>(0x00EEEEEE)
        .set<H::AttributeFlags>(layout::attribute::kFaceName | layout::attribute::kFontHeight |
                                layout::attribute::kStrikeOut | layout::attribute::kBackColour);
    ok &= write(dir, "fixed_entries.doc",
                HostDocumentBuilder()
                    .version(900)
                    .entry(Bytes{1, 2, 3, 4})
                    .entry()
                    .recordPlacement(40, 6, 2)
                    .record(code)
                    .build()
                    .bytes);
  }
  // Two named sections before the table; a table length of 48 holds no styles.
  ok &= write(dir, "empty_table.doc",
              HostDocumentBuilder()
                  .section(u"fonts", Bytes{9, 9})
                  .section(u"styles")
                  .tableLength(48)
                  .record(heading())
                  .build()
                  .bytes);
  // A style name the export refuses as a selector.
  ok &= write(dir, "bad_name.doc",
              HostDocumentBuilder().record(StyleRecord::paragraph(u"a{b}").faceName("Arial")).build().bytes);
  return ok ? 0 : 1;
}
