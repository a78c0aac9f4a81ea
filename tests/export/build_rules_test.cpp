// Style records to rules: which records are exported, their declarations in order, the
// reduction against the based-on record, and documents that point outside their block.
#include "export/build_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/filter_failure.h"
#include "format/layout.h"
#include "support/host_document.h"

namespace cssfilter {
namespace {

using Header = layout::RecordHeader;
using testing::BuiltDocument;
using testing::Bytes;
using testing::ExactBuffer;
using testing::HostDocumentBuilder;
using testing::StyleRecord;
using Lines = std::vector<std::string>;

// Builds host documents in memory, converts them to CSS and compares the rules read back from the
// text. StyleRecord values describe the records, HostDocumentBuilder lays them out as bytes, and
// BuiltDocument keeps the offsets through which tests patch single fields. rulesOf sends the bytes
// through DocumentReader, buildRules and CssWriter into CollectedText, and parsedRules cuts the
// result into selectors and declarations; buildCode takes the same way for documents that may
// fail. Positions in the style table count from 1, and a style based on position 1 is not reduced,
// so reduction tests put another record first.
struct ExportedRule {
  std::string selector;
  Lines declarations;  // "name: value"
};

// Collects the text the writer delivers.
class CollectedText : public TextOutput {
 public:
  // The text may arrive in several pieces, so each is appended, and by its byte count, so that no
  // terminating zero is needed.
  void deliver(const char* piece, std::uint32_t bytes) override { text.append(piece, bytes); }
  std::string text;
};

// The rules of the CSS text, each declaration as "name: value" (a font family with its
// apostrophes). Every declaration line ends with ";" and a line break, which a value
// never holds.
std::vector<ExportedRule> parsedRules(const std::string& text) {
  std::vector<ExportedRule> rules;
  std::size_t at = 0;
  while (at < text.size()) {
    // The first " {" ends the selector, because spaces inside a style name have been turned into
    // underscores by the writer's side: "My Heading" arrives as "My_Heading".
    const std::size_t brace = text.find(" {", at);
    if (brace == std::string::npos) break;
    ExportedRule rule{text.substr(at, brace - at), {}};
    at = brace + 2;
    // Each declaration starts with a line break and a tab, while the closing brace follows a line
    // break directly, so the tab tells the two apart. In "p {\r\n\ta: b;\r\n}\r\n" the brace match
    // is at 1 and at becomes 3; the ";" is found at 10, so the declaration is the 4 characters
    // from 6, "a: b".
    while (text.compare(at, 3, "\r\n\t") == 0) {
      const std::size_t end = text.find(";\r\n", at);
      rule.declarations.push_back(text.substr(at + 3, end - at - 3));
      // Steps over the ";" only. The line break behind it stays, because it opens either the next
      // declaration or the closing brace that the check below expects.
      at = end + 1;
    }
    // ASSERT_EQ can't be used in a function that returns a value, so a mismatch is recorded here
    // and parsing goes on. The message shows up to 40 characters from the place where the brace
    // was expected.
    EXPECT_EQ(text.compare(at, 5, "\r\n}\r\n"), 0) << text.substr(at, 40);
    at += 5;
    rules.push_back(std::move(rule));
  }
  return rules;
}

// Takes a finished document, so that tests can patch its bytes first. A FilterFailure is not
// caught here and would fail the calling test; documents expected to be refused go through
// buildCode.
std::vector<ExportedRule> rulesOf(const BuiltDocument& doc, int dpi = 96) {
  // Declared before the reader, and so destroyed after it, because the reader is given a pointer
  // into this buffer.
  const ExactBuffer host(doc.bytes);
  DocumentReader document(host.view().data(), host.view().size(), nullptr, 0);
  CollectedText output;
  CssWriter writer(output);
  buildRules(document, dpi, writer);
  // The writer buffers its output, so without the flush the end of the text, or all of it, could
  // be missing when it is parsed.
  writer.flush();
  return parsedRules(output.text);
}

// The order of the list is the order of the table: the first record has position 1, which is the
// number ParentIndex refers to.
std::vector<ExportedRule> rulesOf(std::initializer_list<StyleRecord> records, int dpi = 96) {
  HostDocumentBuilder builder;
  for (const StyleRecord& record : records) builder.record(record);
  return rulesOf(builder.build(), dpi);
}

// The declarations of the only rule the records yield.
Lines onlyRule(std::initializer_list<StyleRecord> records, int dpi = 96) {
  const auto rules = rulesOf(records, dpi);
  // front() on an empty vector is undefined, so the count is tested first. ADD_FAILURE serves here
  // because the function returns a value, and the empty result lets the caller carry on.
  if (rules.size() != 1) {
    ADD_FAILURE() << rules.size() << " rules";
    return {};
  }
  return rules.front().declarations;
}

// The code the conversion raises; a failure comes before any text is written.
FilterError buildCode(const BuiltDocument& doc) {
  const ExactBuffer host(doc.bytes);
  DocumentReader document(host.view().data(), host.view().size(), nullptr, 0);
  CollectedText output;
  CssWriter writer(output);
  try {
    buildRules(document, 96, writer);
    // No flush is needed on this path, as only the code is of interest and the text is thrown
    // away.
    return FILTER_OK;
  } catch (const FilterFailure& failure) {
    // Both places have to be empty: text written before the failure could still sit in the
    // writer's buffer or could already have been delivered.
    EXPECT_EQ(writer.bufferedBytes(), 0u);
    EXPECT_EQ(output.text, "");
    return failure.code;
  }
}

// A paragraph style with every value 0. It takes every character field as set, so its
// italic byte always comes out as a font style.
const Lines kPlainParagraph = {"text-align: left", "margin-left: 0pt",   "margin-right: 0pt",
                               "margin-top: 0pt",  "margin-bottom: 0pt", "font-style: normal"};

// A plain paragraph style with more paragraph declarations after its margins.
Lines plainParagraphPlus(const Lines& more) {
  // The last plain line, the font style, is a character declaration, and those come after the
  // paragraph ones. New lines therefore go in just before it: "line-height: 150%" ends up between
  // "margin-bottom: 0pt" and "font-style: normal".
  Lines lines = kPlainParagraph;
  lines.insert(lines.end() - 1, more.begin(), more.end());
  return lines;
}

// Zero margins and left alignment are written out, not left to a default, so even a paragraph
// style with nothing special yields a rule.
TEST(BuildRules, ParagraphStyleAlwaysStatesAlignmentAndMargins) {
  const auto rules = rulesOf({StyleRecord::paragraph(u"p")});
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].selector, "p");
  EXPECT_EQ(rules[0].declarations, kPlainParagraph);
}

// One record with every paragraph and character attribute set, so that the whole
// declaration order shows. A paragraph style takes every character field as set, whatever
// its attribute flags say.
TEST(BuildRules, EveryDeclarationInItsOrder) {
  // Lengths are in twips, 20 to the point: an indent of 720 gives 36pt, 250 gives 12.5pt and 1
  // gives 0.05pt. The font height is negative in the record and comes out positive, -240 as 12pt.
  // Border widths become pixels, 30 * 96 / 1440 = 2.
  StyleRecord record = StyleRecord::paragraph(u"Full").faceName("Times New Roman");
  // The top two bits hold the alignment, and both together mean justify. The six low bits yield
  // the three page-break lines and the three pairs of widows and orphans; repeated properties are
  // kept and not merged. Colours hold red in the lowest byte, so 0x000080FF is written as #FF8000
  // and 0x00102030 as #302010.
  record.set<Header::ParagraphFlags>(0xC000 | 0x01 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80)
      .set<Header::LeftIndent>(720)
      .set<Header::RightIndent>(-100)
      .set<Header::SpaceBefore>(250)
      .set<Header::SpaceAfter>(1)
      .set<Header::LineSpacing>(0x8000 | 300)
      .set<Header::BorderFlags>(0x0F | 0x40)
      .set<Header::BorderWidth>(30)
      .set<Header::BorderDistance>(40)
      .set<Header::ListType>(2)
      .set<Header::BulletChar>(0x7F)
      .set<Header::FirstLineIndent>(-360)
      .set<Header::FontHeight>(-240)
      .set<Header::FontWeight>(700)
      .set<Header::Italic>(1)
      .set<Header::Underline>(1)
      .set<Header::StrikeOut>(1)
      .set<Header::TextColour>(0x000080FF)
      .set<Header::BackColour>(0x00102030)
      .set<Header::AttributeFlags>(0);
  // The comparison is by sequence, so a moved line fails the test. Borders go left, right, top,
  // bottom with width before style, whereas paddings go top, right, bottom, left.
  const Lines expected = {
      "text-align: justify",
      "page-break-inside: avoid",
      "page-break-after: avoid",
      "page-break-after: always",
      "widows: 2",
      "orphans: 2",
      "widows: 3",
      "orphans: 3",
      "widows: 4",
      "orphans: 4",
      "margin-left: 36pt",
      "margin-right: -5pt",
      "margin-top: 12.5pt",
      "margin-bottom: 0.05pt",
      "line-height: 15pt",
      "border-left-width: 2px",
      "border-left-style: double",
      "border-right-width: 2px",
      "border-right-style: double",
      "border-top-width: 2px",
      "border-top-style: double",
      "border-bottom-width: 2px",
      "border-bottom-style: double",
      "padding-top: 2pt",
      "padding-right: 2pt",
      "padding-bottom: 2pt",
      "padding-left: 2pt",
      "list-style-type: square",
      "list-style-position: outside",
      "font-family: 'Times New Roman'",
      "font-size: 12pt",
      "font-weight: bold",
      "font-style: italic",
      "text-decoration: underline line-through",
      "color: #FF8000",
      "background-color: #302010",
  };
  EXPECT_EQ(onlyRule({record}), expected);
}

// Follows single paragraph fields into their lines, with the other fields held at values that add
// nothing.
TEST(BuildRules, AlignmentLineSpacingAndLists) {
  struct Case {
    const char* what;
    std::uint16_t paragraphFlags, lineSpacing, listType;
    std::uint8_t bulletChar;
    std::int16_t firstLineIndent;
    Lines declarations;  // what follows the margins, or the alignment when it is not left
  };
  // The top bit of the line spacing selects the unit: 0x8000 is zero twips and writes 0pt, 150
  // without the bit is 150%, and a plain 0 writes nothing. List type 1 adds no list lines. The
  // bullet character matters only to bullet lists, so 0x6F gives circle for type 2 but is ignored
  // for lower-roman. A negative first-line indent puts the marker outside; zero or a positive one
  // puts it inside.
  const Case cases[] = {
      {"right", 0x4000, 0, 1, 0, 0, {"text-align: right"}},
      {"centre", 0x8000, 0, 1, 0, 0, {"text-align: center"}},
      {"line-height in twips", 0, 0x8000, 1, 0, 0, {"line-height: 0pt"}},
      {"line-height in percent", 0, 150, 1, 0, 0, {"line-height: 150%"}},
      {"single spacing of an unreduced style", 0, 100, 1, 0, 0, {"line-height: 100%"}},
      {"decimal", 0, 0, 3, 0, -1, {"list-style-type: decimal", "list-style-position: outside"}},
      {"lower-alpha", 0, 0, 4, 0, 0, {"list-style-type: lower-alpha", "list-style-position: inside"}},
      {"upper-alpha", 0, 0, 5, 0, 0, {"list-style-type: upper-alpha", "list-style-position: inside"}},
      {"upper-roman", 0, 0, 6, 0, 0, {"list-style-type: upper-roman", "list-style-position: inside"}},
      {"lower-roman", 0, 0, 7, 0x6F, 0, {"list-style-type: lower-roman", "list-style-position: inside"}},
      {"circle", 0, 0, 2, 0x6F, 360, {"list-style-type: circle", "list-style-position: inside"}},
      {"disc", 0, 0, 2, 0xB7, 0, {"list-style-type: disc", "list-style-position: inside"}},
      {"an unknown list type is a bullet",
       0,
       0,
       0,
       0x7F,
       0,
       {"list-style-type: square", "list-style-position: inside"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StyleRecord record = StyleRecord::paragraph(u"p");
    record.set<Header::ParagraphFlags>(c.paragraphFlags)
        .set<Header::LineSpacing>(c.lineSpacing)
        .set<Header::ListType>(c.listType)
        .set<Header::BulletChar>(c.bulletChar)
        .set<Header::FirstLineIndent>(c.firstLineIndent);
    const Lines lines = onlyRule({record});
    // An alignment other than left replaces the first line of the plain paragraph, which
    // plainParagraphPlus can't express, so for these rows only the first line is compared.
    if (c.paragraphFlags != 0) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), c.declarations.front());
    } else {
      EXPECT_EQ(lines, plainParagraphPlus(c.declarations));
    }
  }
}

// Border bits pick the sides: 0x01 left, 0x02 right, 0x04 top, 0x08 bottom. A padding is written
// only for a side that has a border.
TEST(BuildRules, BordersBySideAndPaddingsInTheirOwnOrder) {
  StyleRecord record = StyleRecord::paragraph(u"p");
  record.set<Header::BorderFlags>(0x02 | 0x08).set<Header::BorderWidth>(23).set<Header::BorderDistance>(20);
  // 23 twips are 23 * 96 / 1440 = 1.53 pixels, rounded to 2px, and the distance of 20 twips is
  // 1pt. The style is solid because the 0x40 bit is clear.
  EXPECT_EQ(onlyRule({record}), plainParagraphPlus({"border-right-width: 2px", "border-right-style: solid",
                                                    "border-bottom-width: 2px", "border-bottom-style: solid",
                                                    "padding-right: 1pt", "padding-bottom: 1pt"}));
  // The width follows the screen's resolution: 6 twips is half a pixel at 120 per inch.
  record.set<Header::BorderFlags>(0x01).set<Header::BorderWidth>(6);
  EXPECT_EQ(onlyRule({record}, 120),
            plainParagraphPlus({"border-left-width: 1px", "border-left-style: solid", "padding-left: 1pt"}));
  // At 96 per inch the same 6 twips are 0.4 of a pixel and round down to 0px. The border lines and
  // the padding are written all the same, as the side bit decides about them and not the width.
  EXPECT_EQ(onlyRule({record}, 96),
            plainParagraphPlus({"border-left-width: 0px", "border-left-style: solid", "padding-left: 1pt"}));
  // The double-line bit alone draws nothing.
  record.set<Header::BorderFlags>(0x40);
  // The width and distance set earlier are still in the record, yet without a side bit neither
  // borders nor paddings appear.
  EXPECT_EQ(onlyRule({record}), kPlainParagraph);
}

// Unlike a paragraph style, a character style is governed by its attribute flags: a field whose
// flag is clear is passed over even when it holds a value.
TEST(BuildRules, CharacterStylesStateOnlyWhatTheirFlagsName) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    Lines declarations;  // empty: no rule at all
  };
  // Every field of the record holds a value; the flags pick what is exported.
  const Case cases[] = {
      {"no flags: no rule", 0, {}},
      {"face", 0x01, {"font-family: 'Arial'"}},
      {"size", 0x02, {"font-size: 12.5pt"}},
      {"weight", 0x04, {"font-weight: bold"}},
      {"italic", 0x08, {"font-style: italic"}},
      {"underline alone keeps its trailing space", 0x10, {"text-decoration: underline "}},
      {"strike-out alone, with the underline byte also set", 0x20, {"text-decoration: line-through"}},
      {"both decorations", 0x30, {"text-decoration: underline line-through"}},
      {"text colour", 0x80, {"color: #0000FF"}},
      {"background colour", 0x100, {"background-color: #00FF00"}},
      {"unknown bits only: no declaration, no rule", 0x40 | 0x200, {}},
      {"all",
       0x1BF,
       {"font-family: 'Arial'", "font-size: 12.5pt", "font-weight: bold", "font-style: italic",
        "text-decoration: underline line-through", "color: #0000FF", "background-color: #00FF00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One filled record serves every row and only the flags change. 0x1BF joins the eight bits
    // that the rows above it try in turn; it leaves out 0x40, which yields nothing.
    StyleRecord record = StyleRecord::character(u"em").faceName("Arial");
    record.set<Header::FontHeight>(-250)
        .set<Header::FontWeight>(700)
        .set<Header::Italic>(1)
        .set<Header::Underline>(1)
        .set<Header::StrikeOut>(1)
        .set<Header::TextColour>(0x00FF0000)
        .set<Header::BackColour>(0x0000FF00)
        .set<Header::AttributeFlags>(c.flags);
    const auto rules = rulesOf({record});
    // With no declarations the selector has to be missing as well; a rule with an empty block
    // would fail here.
    if (c.declarations.empty()) {
      EXPECT_TRUE(rules.empty());
    } else {
      ASSERT_EQ(rules.size(), 1u);
      EXPECT_EQ(rules[0].declarations, c.declarations);
    }
  }
}

// A set flag doesn't guarantee a declaration. Face, size, weight and colours can hold a value that
// means nothing is set and then write no line, while italic and the decorations have only on and
// off, so off is stated as "normal" or "none".
TEST(BuildRules, CharacterValuesThatMeanNotSet) {
  struct Case {
    const char* what;
    StyleRecord record;
    Lines declarations;
  };
  // Returns a fresh record with all known flags set, so each row can change its own. A later set
  // of AttributeFlags replaces the value given here and doesn't add to it.
  const auto em = [] { return StyleRecord::character(u"em").set<Header::AttributeFlags>(0x1BF); };
  // A weight of 0 writes nothing while 400 writes "normal", so anything but 0 and 700 must not be
  // lumped in with 0. A text colour of 0 is real black and is written, whereas 0x80000000 marks a
  // background that isn't set.
  const Case cases[] = {
      {"underline flag with no underline", em().set<Header::AttributeFlags>(0x10), {"text-decoration: none"}},
      {"strike-out flag with no strike-out",
       em().set<Header::AttributeFlags>(0x20),
       {"text-decoration: none"}},
      {"flags on zero values", em(), {"font-style: normal", "text-decoration: none"}},
      {"weight other than bold",
       em().set<Header::FontWeight>(400),
       {"font-weight: normal", "font-style: normal", "text-decoration: none"}},
      {"background 0x80000000",
       em().set<Header::BackColour>(0x80000000),
       {"font-style: normal", "text-decoration: none"}},
      {"text colour black",
       em().set<Header::TextColour>(0),
       {"font-style: normal", "text-decoration: none", "color: #000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(onlyRule({c.record}), c.declarations);
  }
  // A paragraph style with neither decoration writes no text-decoration at all.
  EXPECT_EQ(onlyRule({StyleRecord::paragraph(u"p").set<Header::AttributeFlags>(0x30)}), kPlainParagraph);
}

// Each space becomes an underscore, those at the ends included, so " a b " keeps its outer
// positions. Dots and colons pass through, which lets a style name carry a class or a
// pseudo-class.
TEST(BuildRules, StyleNamesBecomeSelectors) {
  const auto rules = rulesOf({StyleRecord::paragraph(u"My Heading"), StyleRecord::paragraph(u" a b "),
                              StyleRecord::paragraph(u"x"), StyleRecord::paragraph(u"p.note:hover")});
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].selector, "My_Heading");
  EXPECT_EQ(rules[1].selector, "_a_b_");
  EXPECT_EQ(rules[2].selector, "x");  // nameLength 4: one character
  EXPECT_EQ(rules[3].selector, "p.note:hover");
}

TEST(BuildRules, ANameThatCannotBeASelectorFailsTheExport) {
  for (const char16_t* name : {u"#id", u"a{", u"}", u"a/b", u"@media", u"back\\slash"}) {
    // Streaming a char16_t text would not print its characters, so the row is identified by its
    // length.
    SCOPED_TRACE(::testing::Message() << "name of " << std::u16string(name).size() << " units");
    // The bad name comes second, after a record that could be exported. Since buildCode also
    // checks that no text was produced, this shows that nothing of the first rule gets out before
    // the names have been looked at.
    const BuiltDocument doc = HostDocumentBuilder()
                                  .record(StyleRecord::paragraph(u"fine"))
                                  .record(StyleRecord::paragraph(name))
                                  .build();
    EXPECT_EQ(buildCode(doc), FILTER_BAD_STYLE_NAME);
  }
  // Only exported records are looked at.
  const BuiltDocument skipped =
      HostDocumentBuilder().record(StyleRecord::paragraph(u"a/b").set<Header::StyleKind>(3)).build();
  EXPECT_EQ(buildCode(skipped), FILTER_OK);
  // A record further on that leads outside the block is the answer.
  BuiltDocument broken = HostDocumentBuilder()
                             .record(StyleRecord::paragraph(u"a/b"))
                             .record(StyleRecord::paragraph(u"fine"))
                             .record(StyleRecord::paragraph(u"last"))
                             .build();
  // Only the third record is broken, so a conversion that stopped at the bad name in the first one
  // would return FILTER_BAD_STYLE_NAME here.
  broken.patch<Header::RecordSize>(broken.recordOffsets[2], 0x10000);
  EXPECT_EQ(buildCode(broken), FILTER_BAD_INPUT);
}

// The length field decides whether there is a name: a length of 2 covers just the terminator, and
// a length of 0 hides the text "zero" even though it is in the record.
TEST(BuildRules, RecordsWithoutANameOrOfAnotherKindAreSkipped) {
  const auto rules = rulesOf({
      StyleRecord::paragraph(u""),  // nameLength 2
      StyleRecord::paragraph(u"zero").set<Header::NameLength>(0),
      StyleRecord::paragraph(u"kind0").set<Header::StyleKind>(0),
      StyleRecord::paragraph(u"kind3").set<Header::StyleKind>(3),
      StyleRecord::paragraph(u"kept"),
  });
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].selector, "kept");
}

// The name is cut to the smaller of NameLength and the room left behind the header, in whole
// two-byte units: 7 bytes give 3 units, "Hea", and 4 bytes of room give 2 units, "Ca". Neither
// field may be relied on alone.
TEST(BuildRules, NamesAreReadOnlyWithinNameLengthAndTheRecord) {
  BuiltDocument doc = HostDocumentBuilder()
                          .record(StyleRecord::paragraph(u"Heading"))
                          .record(StyleRecord::paragraph(u"Caption"))
                          .build();
  doc.patch<Header::NameLength>(doc.recordOffsets[0], 7);       // three units and a half, no terminator
  doc.patch<Header::NameLength>(doc.recordOffsets[1], 0xFFFF);  // far beyond the record
  // Done to the last record, so that no later record's position depends on the smaller size.
  doc.patch<Header::RecordSize>(doc.recordOffsets[1], Header::size + 4);  // the record holds two units
  const auto rules = rulesOf(doc);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].selector, "Hea");
  EXPECT_EQ(rules[1].selector, "Ca");
}

// The name is compared without regard to letter case, so "[normal]" is the one left out and
// "[Normal]" after it is exported. A trailing space makes it a different name, and a record of
// another kind doesn't use up the one omission.
TEST(BuildRules, OnlyTheFirstNormalStyleIsLeftOut) {
  const auto rules = rulesOf({
      StyleRecord::paragraph(u"[NORMAL]").set<Header::StyleKind>(0),  // not a style: does not count
      StyleRecord::paragraph(u"[normal]"),
      StyleRecord::paragraph(u"[Normal]"),
      StyleRecord::paragraph(u"[NORMAL] "),
  });
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].selector, "[Normal]");
  EXPECT_EQ(rules[1].selector, "[NORMAL]_");
}

// 8 bytes are 4 units, so the name read is "[NOR". The comparison with the normal style's name
// uses this shortened text and not what the record still holds behind it.
TEST(BuildRules, ANormalNameCutShortByNameLengthIsAnOrdinaryStyle) {
  BuiltDocument doc = HostDocumentBuilder().record(StyleRecord::paragraph(u"[NORMAL]")).build();
  doc.patch<Header::NameLength>(doc.recordOffsets[0], 8);
  const auto rules = rulesOf(doc);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].selector, "[NOR");
}

// A base style (second in the table) and styles based on it.
StyleRecord baseStyle() {
  // Returned by value, so a test can rename the result and change a few fields to get a style that
  // agrees with the base in everything else.
  StyleRecord base = StyleRecord::paragraph(u"Base").faceName("Arial");
  base.set<Header::FontHeight>(-240)
      .set<Header::FontWeight>(700)
      .set<Header::Italic>(1)
      .set<Header::TextColour>(0x000000FF)
      .set<Header::BackColour>(0x00FFFFFF)
      .set<Header::LeftIndent>(720)
      .set<Header::SpaceAfter>(120)
      .set<Header::LineSpacing>(100)
      .set<Header::ListType>(3)
      .set<Header::FirstLineIndent>(-360);
  return base;
}

// What baseStyle gives when nothing is taken away: 720 twips as 36pt, 120 as 6pt, and the negative
// first-line indent as a list position outside. Styles that must escape reduction are compared
// with this same list.
const Lines kBaseDeclarations = {"text-align: left",         "margin-left: 36pt",
                                 "margin-right: 0pt",        "margin-top: 0pt",
                                 "margin-bottom: 6pt",       "line-height: 100%",
                                 "list-style-type: decimal", "list-style-position: outside",
                                 "font-family: 'Arial'",     "font-size: 12pt",
                                 "font-weight: bold",        "font-style: italic",
                                 "color: #FF0000",           "background-color: #FFFFFF"};

TEST(BuildRules, ReductionRemovesWhatTheBaseStyleAlreadySays) {
  // A copy of the base under another name. Position 2 is the base, because a plain record stands
  // before it, and the only differences are the space after, 240 twips or 12pt, and the italic
  // byte.
  StyleRecord child = baseStyle().name(u"Child");
  child.set<Header::ParentIndex>(2).set<Header::SpaceAfter>(240).set<Header::Italic>(0);
  const auto rules = rulesOf({StyleRecord::paragraph(u"first"), baseStyle(), child});
  ASSERT_EQ(rules.size(), 3u);
  // The base itself must come out whole; reducing a style changes the child and not the record it
  // is compared with.
  EXPECT_EQ(rules[1].declarations, kBaseDeclarations);
  // Left indent, line spacing and list are reset to "none"; the face, size, weight and
  // colours are cleared; what differs stays.
  EXPECT_EQ(rules[2].declarations, (Lines{"text-align: left", "margin-left: 0pt", "margin-right: 0pt",
                                          "margin-top: 0pt", "margin-bottom: 12pt", "font-style: normal"}));
}

// A reduction needs a parent position from 2 up to the number of records, here 3, and a parent not
// called "body" in any letter case.
TEST(BuildRules, StylesThatAreNotReduced) {
  struct Case {
    const char* what;
    std::int16_t parentIndex;
    const char16_t* parentName;
  };
  const Case cases[] = {
      {"based on the first record", 1, u"Base"},
      {"parent index 0", 0, u"Base"},
      {"negative parent index", -2, u"Base"},
      {"beyond the table", 4, u"Base"},
      {"far beyond the table", 0x7FFF, u"Base"},
      {"based on body", 2, u"body"},
      {"based on Body", 2, u"Body"},
      {"based on BODY", 2, u"BODY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StyleRecord child = baseStyle().name(u"Child");
    child.set<Header::ParentIndex>(c.parentIndex);
    // All three records hold the same values, so a reduction that wrongly took place would strip
    // lines from the child and show up against kBaseDeclarations.
    const auto rules = rulesOf({baseStyle(), baseStyle().name(c.parentName), child});
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[2].declarations, kBaseDeclarations);
  }
}

TEST(BuildRules, ReductionComparesWithTheBaseStyleAsAlreadyReduced) {
  // Parent (3) is based on grandparent (2) and loses its face; the child then keeps the
  // same face, which its reduced parent no longer has. The colour both share with the
  // grandparent was cleared in the parent too, so the child keeps it as well; the weight
  // only the parent and the child share is removed from the child.
  StyleRecord grandparent = StyleRecord::character(u"Grand").faceName("Arial");
  // Flag 0x01 is the face, 0x80 the text colour and 0x04 the weight, so 0x81 gives the grandparent
  // face and colour, and 0x85 gives the two styles below it the weight as well.
  grandparent.set<Header::TextColour>(0x00112233).set<Header::AttributeFlags>(0x81);
  StyleRecord parent = StyleRecord::character(u"Parent").faceName("Arial");
  parent.set<Header::TextColour>(0x00112233)
      .set<Header::FontWeight>(700)
      .set<Header::ParentIndex>(2)
      .set<Header::AttributeFlags>(0x85);
  StyleRecord child = StyleRecord::character(u"Child").faceName("Arial");
  child.set<Header::TextColour>(0x00112233)
      .set<Header::FontWeight>(700)
      .set<Header::ParentIndex>(3)
      .set<Header::AttributeFlags>(0x85);
  const auto rules = rulesOf({StyleRecord::paragraph(u"first"), grandparent, parent, child});
  ASSERT_EQ(rules.size(), 4u);
  // Face and colour were equal to the grandparent's and are gone, so only the weight is left. The
  // child then meets a parent that holds nothing but this weight and loses exactly that. Comparing
  // with untouched copies of the records would leave the child without a rule.
  EXPECT_EQ(rules[2].declarations, (Lines{"font-weight: bold"}));
  EXPECT_EQ(rules[3].declarations, (Lines{"font-family: 'Arial'", "color: #332211"}));
}

TEST(BuildRules, ReductionDetails) {
  // A base style later in the table is compared as the host wrote it.
  {
    // The child is at position 2 and its base at 3, so the base has not been processed when the
    // child is compared with it.
    StyleRecord child = StyleRecord::character(u"Child").faceName("Arial");
    child.set<Header::ParentIndex>(3).set<Header::AttributeFlags>(0x01);
    const auto rules =
        rulesOf({StyleRecord::paragraph(u"first"), child,
                 StyleRecord::character(u"Later").faceName("Arial").set<Header::AttributeFlags>(0x01)});
    // The shared face was the child's only declaration, so its whole rule disappears and just
    // "first" and "Later" remain.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].selector, "Later");
  }
  // Face names compare with letter case; an equal face in a character style clears its flag.
  {
    // "arial" and "Arial" count as different faces, so the flag stays set and the child keeps its
    // declaration.
    StyleRecord lower = StyleRecord::character(u"Lower").faceName("arial");
    lower.set<Header::ParentIndex>(2).set<Header::AttributeFlags>(0x01);
    const auto rules =
        rulesOf({StyleRecord::paragraph(u"first"), StyleRecord::paragraph(u"Base").faceName("Arial"), lower});
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[2].declarations, (Lines{"font-family: 'arial'"}));
  }
  // A skipped record still counts as a position, and can be the base style.
  {
    // The [NORMAL] record at position 2 is left out of the output, hence two rules, but its indent
    // of 100 twips still cancels the child's. If positions were counted over exported records
    // only, the child would keep 5pt.
    StyleRecord child = StyleRecord::paragraph(u"Child");
    child.set<Header::LeftIndent>(100).set<Header::ParentIndex>(2);
    const auto rules = rulesOf({StyleRecord::paragraph(u"first"),
                                StyleRecord::paragraph(u"[NORMAL]").set<Header::LeftIndent>(100), child});
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].declarations, kPlainParagraph);
  }
  // Single spacing is dropped from a reduced style even when the base style differs.
  {
    // The base has a line spacing of 0, so the values differ, and still no line-height is written.
    // A style that isn't reduced does write 100%, as the base style in the tests above shows.
    StyleRecord child = StyleRecord::paragraph(u"Child");
    child.set<Header::LineSpacing>(100).set<Header::ParentIndex>(2);
    const auto rules = rulesOf({StyleRecord::paragraph(u"first"), StyleRecord::paragraph(u"Base"), child});
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[2].declarations, kPlainParagraph);
  }
}

// The face loses one pair of enclosing quotes, either quote character at either end,
// before the writer escapes what could end its string.
TEST(BuildRules, FaceNamesLoseOnePairOfEnclosingQuotes) {
  const std::string thirtyTwo = "\"" + std::string(30, 'x') + "\"";  // fills the field, no zero
  const struct {
    std::string face;
    std::string written;
  } cases[] = {
      {"\"a\"", "a"},
      {"'a'", "a"},
      {"\"a'", "a"},
      {"'", ""},  // one quote character: an empty family, still written
      {"\"\"", ""},
      {"a\"b", "a\"b"},
      {"\"a", "\"a"},
      {"a'", "a\\27 "},
      {"''''", "\\27 \\27 "},  // only one pair goes
      {thirtyTwo, std::string(30, 'x')},
      {"\"it's <b>\"", "it\\27 s \\3c b>"},
  };
  for (const auto& c : cases) {
    StyleRecord record = StyleRecord::character(u"c").faceName(c.face);
    record.set<Header::AttributeFlags>(layout::attribute::kFaceName);
    EXPECT_EQ(onlyRule({record}), (Lines{"font-family: '" + c.written + "'"})) << c.face;
  }
}

// The reduction compares the faces as the records hold them, quotes and all: a paragraph
// style whose face equals its base's only once the quotes are gone keeps its face,
// though the text says the same family twice.
TEST(BuildRules, ReductionComparesFacesWithTheirQuotes) {
  const auto familyOf = [](const ExportedRule& rule) {
    for (const std::string& line : rule.declarations)
      if (line.rfind("font-family: ", 0) == 0) return line;
    return std::string();
  };
  StyleRecord child = StyleRecord::paragraph(u"Child").faceName("\"Arial\"");
  child.set<Header::ParentIndex>(2);
  const StyleRecord first = StyleRecord::paragraph(u"first");

  auto rules = rulesOf({first, StyleRecord::paragraph(u"Base").faceName("Arial"), child});
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(familyOf(rules[1]), "font-family: 'Arial'");
  EXPECT_EQ(familyOf(rules[2]), "font-family: 'Arial'");

  rules = rulesOf({first, StyleRecord::paragraph(u"Base").faceName("\"Arial\""), child});
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(familyOf(rules[2]), "");  // the same bytes as its base's: left out
}

TEST(BuildRules, RecordsThatLeadOutsideTheBlockAreRefused) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; each one
    // patches a single field of the document it is handed.
    void (*corrupt)(BuiltDocument&);
  };
  // The sizes cover different mistakes in walking the records. 0xFFFFFFF0 is so near the top of
  // the 32-bit range that adding an offset of 16 or more wraps to a small number, which a check on
  // the sum alone would accept. A size of 0 would leave the walk standing on the same record.
  const Case cases[] = {
      {"more styles than records",
       [](BuiltDocument& d) { d.patch<layout::StyleTable::StyleCount>(d.tableOffset, 3); }},
      {"record size past the end",
       [](BuiltDocument& d) { d.patch<Header::RecordSize>(d.recordOffsets[1], 0x10000); }},
      {"huge record size",
       [](BuiltDocument& d) { d.patch<Header::RecordSize>(d.recordOffsets[0], 0xFFFFFFF0u); }},
      {"record smaller than its header",
       [](BuiltDocument& d) { d.patch<Header::RecordSize>(d.recordOffsets[0], 100); }},
      {"record size 0", [](BuiltDocument& d) { d.patch<Header::RecordSize>(d.recordOffsets[0], 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltDocument doc = HostDocumentBuilder()
                            .record(StyleRecord::paragraph(u"a"))
                            .record(StyleRecord::paragraph(u"b"))
                            .build();
    // The untouched document has to convert first, which proves that the failure afterwards comes
    // from the one patched field.
    ASSERT_EQ(buildCode(doc), FILTER_OK);
    c.corrupt(doc);
    EXPECT_EQ(buildCode(doc), FILTER_BAD_INPUT);
  }
}

// The way to the table is followed however far into the block the table lies, and a
// broken section far into it is still found.
TEST(BuildRules, ATableFarIntoTheBlockIsFound) {
  // 300000 bytes are more than a 16-bit offset can reach, so the table behind them is found only
  // if positions are kept in a wider type.
  const Bytes longData(300000, 0x33);
  const auto rules =
      rulesOf(HostDocumentBuilder().section(u"long", longData).record(StyleRecord::paragraph(u"p")).build());
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].selector, "p");
  EXPECT_EQ(rules[0].declarations, kPlainParagraph);

  BuiltDocument broken = HostDocumentBuilder()
                             .section(u"long", longData)
                             .section(u"bad")
                             .record(StyleRecord::paragraph(u"p"))
                             .build();
  // Index 1 is the section "bad", which lies behind the long one. The patch replaces its tag, and
  // the reader has to notice this on its way to the table although the style record itself is
  // intact.
  broken.patch<layout::NamedSection::Tag>(broken.sectionOffsets[1], 0x00030003);
  EXPECT_EQ(buildCode(broken), FILTER_BAD_INPUT);
}

// An empty table is a valid document. rulesOf doesn't catch failures, so both lines also show that
// buildRules returns normally and doesn't refuse the input.
TEST(BuildRules, EmptyTablesGiveNoRules) {
  EXPECT_TRUE(rulesOf(HostDocumentBuilder().build()).empty());
  // The record is there, but the table length given here makes the table count as empty, so the
  // record must not be exported.
  EXPECT_TRUE(
      rulesOf(HostDocumentBuilder().record(StyleRecord::paragraph(u"p")).tableLength(48).build()).empty());
}

}  // namespace
}  // namespace cssfilter
