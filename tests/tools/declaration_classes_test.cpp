// The classes and causes of a round trip, found with conversions through the shipped
// library, as the tool finds them.
#include "declaration_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "round_trip.h"

namespace cssfilter::tool {
namespace {

// Converts the sheet once to get the text that came back, then passes roundTripText itself as
// well, so that the classifier can run conversions of its own. The empty third argument means that
// no style name was read after an at-rule block; StylesThatDoNotComeBack fills it.
ConversionFindings classified(const std::string& css) {
  return classifyConversion(css, roundTripText(css), {}, roundTripText);
}

// The verdict is part of the key because one property of a style can have several findings, such
// as a kept and a dropped `color`. The first match wins, and nullptr means there is none. The
// pointer leads into `findings`, so callers hold that in a variable rather than pass a temporary.
const Finding* findingOf(const ConversionFindings& findings, const std::string& selector,
                         const std::string& property, Verdict verdict) {
  for (const StyleFindings& style : findings.styles)
    if (style.selector == selector)
      for (const Finding& finding : style.findings)
        if (finding.declaration.property == property && finding.verdict == verdict) return &finding;
  return nullptr;
}

struct ClassCase {
  const char* css;  // one rule of selector p, the declaration under test first
  Verdict verdict;
  const char* cause;  // the cause, exactly; "" for none
};
// Respelled and Changed part on whether the value survives. 12px is exactly 9pt, so only its
// spelling differs, while 2cm is 2 / 2.54 * 1440 = 1133.86 twips, which a whole number of twips
// cannot hold.
const ClassCase kClasses[] = {
    {"p { text-align: center }", Verdict::Kept, ""},
    {"p { color: navy }", Verdict::Respelled, ""},
    {"p { font-size: 12px }", Verdict::Respelled, ""},  // 9pt
    {"p { margin: 0 0 6pt 0 }", Verdict::Respelled, ""},
    {"p { color: rgb(0, 0, 128) }", Verdict::Respelled, ""},
    {"p { line-height: 2em }", Verdict::Respelled, ""},  // 200%
    {"p { font-weight: 600 }", Verdict::Changed, "font weight rounded"},
    {"p { font-family: Georgia, serif }", Verdict::Changed, "family list cut to its first face"},
    {"p { font-family: serif }", Verdict::Changed, "generic family replaced by a face"},
    {"p { font-family: \"a<b>c\" }", Verdict::Changed,
     "face name changed"},  // the export drops some characters
    {"p { font-family: inherit }", Verdict::Changed, "a keyword or function taken for a face name"},
    {"p { margin-left: 2cm }", Verdict::Changed, "length rounded"},  // whole twips
    {"p { line-height: 1.5em }", Verdict::Changed, "unit converted, rounded"},
    {"p { page-break-before: always }", Verdict::Changed, "written as another property"},
    {"p { display: block; border-bottom: 3px solid var(--x) }", Verdict::Changed,
     "partly lost: value form not accepted: function var()"},
    {"p { foo: bar }", Verdict::Lost, "property not held by the host"},
    {"p { cursor: pointer }", Verdict::Lost, "property not held by the host"},
    {"p { outline: 1px solid red }", Verdict::Lost, "property not held by the host"},
    {"p { z-index: 2 }", Verdict::Lost, "held, but never written by the export"},
    {"p { text-decoration: none }", Verdict::Lost, "held, but this value is never written by the export"},
    {"p { color: red !important }", Verdict::Lost, "value form not accepted: !important"},
    {"p { color: var(--x) }", Verdict::Lost, "value form not accepted: function var()"},
    {"p { color: rgba(0, 0, 0, 0.5) }", Verdict::Lost, "value form not accepted: colour form rgba()"},
    {"p { color: transparent }", Verdict::Lost, "value form not accepted: colour form transparent"},
    {"p { margin-left: 2rem }", Verdict::Lost, "value form not accepted: unit rem"},
    {"p { margin-left: 2em }", Verdict::Lost, "value form not accepted: unit em"},
    {"p { line-height: 1.4 }", Verdict::Lost, "value form not accepted: number without unit"},
    {"p { display: flex }", Verdict::Lost, "value form not accepted: keyword"},
    {"p { margin-left: -6pt }", Verdict::Lost, "negative length"},
    {"p { margin-left: -1em }", Verdict::Lost, "negative length"},  // not the unit: in points it is lost too
    // A border style makes the style a table cell, whose borders the export does not write.
    {"p { border-bottom-width: 1pt; border-bottom-style: solid }", Verdict::Lost,
     "dropped by table-cell mode"},
    {"p { display: inline; margin-left: 6pt; color: red }", Verdict::Lost,
     "held, but not written for a character style"},
};

TEST(ClassifyConversion, EachClassAndCause) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.css);
    const ConversionFindings findings = classified(c.css);
    // Each case has a single selector, so one style is expected; the assertion also guards the
    // read of styles[0] below.
    ASSERT_EQ(findings.styles.size(), 1u);
    const StyleFindings& style = findings.styles[0];
    const Finding* under = nullptr;
    // A style's findings can also include Added ones for declarations the sheet never had, such as
    // widows, so the whole list is searched. Keeping the first match matters for the position
    // check further down.
    for (const Finding& finding : style.findings) {
      if (finding.verdict == c.verdict && finding.cause == c.cause && under == nullptr) under = &finding;
    }
    ASSERT_NE(under, nullptr) << "no finding of that class and cause";
    // The first declaration is the one under test, except where a style needs others to show it.
    if (std::string(c.css).find(';') == std::string::npos) {
      // Without a semicolon the rule holds one declaration, so its finding must be the very first
      // element; comparing addresses checks the position, not just equal contents. Cases with
      // several declarations skip this.
      EXPECT_EQ(under, &style.findings.front());
    }
  }
}

TEST(ClassifyConversion, OverriddenNamesTheRuleThatWon) {
  const ConversionFindings findings = classified("p { color: red }\n\nh1, p { color: blue }\n");
  const Finding* lost = findingOf(findings, "p", "color", Verdict::Lost);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->cause, "overridden by a later declaration");
  EXPECT_EQ(lost->detail, "p at line 3: color: blue");
  EXPECT_TRUE(lost->overridden);
  // A later value the filter drops overrides nothing.
  const ConversionFindings kept = classified("p { color: red; color: hsl(0, 50%, 50%) }");
  // Both findings have the same selector and property and differ only in verdict: red comes back
  // respelled, while the hsl() value is the lost one.
  EXPECT_NE(findingOf(kept, "p", "color", Verdict::Respelled), nullptr);
  EXPECT_NE(findingOf(kept, "p", "color", Verdict::Lost), nullptr);
}

TEST(ClassifyConversion, AddedDeclarationsSayWhatTheyStandFor) {
  // The declaration comes back as page-break-after, so it leaves a finding on each side: Changed
  // for the source, as in the table above, and Added for the result, whose detail points back to
  // the source.
  const ConversionFindings findings = classified("p { page-break-before: always }");
  const Finding* reading = findingOf(findings, "p", "page-break-after", Verdict::Added);
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->cause, "a reading of another declaration");
  EXPECT_EQ(reading->detail, "page-break-before: always");
  // The sheet says nothing about widows, so this Added finding has no source declaration and is
  // put down to the host's default instead.
  const Finding* widows = findingOf(findings, "p", "widows", Verdict::Added);
  ASSERT_NE(widows, nullptr);
  EXPECT_EQ(widows->cause, kHostDefault);
}

TEST(ClassifyConversion, StylesThatDoNotComeBack) {
  // The empty second argument stands for a conversion that returned nothing, so both styles are
  // missing. The list then separates the reasons: "}body" accounts for body, while h1 has no such
  // entry and its display: none is given as the cause.
  const ConversionFindings findings = classifyConversion(
      "h1 { display: none; color: red }\nbody { color: red }\n", "", {"}body"}, roundTripText);
  ASSERT_EQ(findings.styles.size(), 2u);
  const Finding* hidden = findingOf(findings, "h1", "color", Verdict::Lost);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->cause, "style not exported: left unclassified by its display");
  const Finding* afterBlock = findingOf(findings, "body", "color", Verdict::Lost);
  ASSERT_NE(afterBlock, nullptr);
  EXPECT_EQ(afterBlock->cause, "style not exported: its name is read after an at-rule block");
  EXPECT_EQ(afterBlock->detail, "as }body");
}

TEST(Summarise, CountsPerClassAndCauseMostFrequentFirst) {
  // The two unknown properties and the !important colour make three Lost, and font-size: 12pt is
  // the one Kept. The rule inside @media adds no style, so the count stays at 1.
  const FindingSummary summary = summarise(
      classified("p { foo: 1; bar: 2; color: red !important; font-size: 12pt }\n@media x { a {} }\n"));
  EXPECT_EQ(summary.styles, 1u);
  EXPECT_EQ(summary.stylesBack, 1u);
  EXPECT_EQ(summary.verdicts[static_cast<int>(Verdict::Kept)], 1u);
  EXPECT_EQ(summary.verdicts[static_cast<int>(Verdict::Lost)], 3u);
  // Three causes are certain: the host default, the property not held and the !important form.
  // Asserting the size first keeps the indexed reads below in range.
  ASSERT_GE(summary.causes.size(), 3u);
  // Ordering is by frequency, so the host default comes ahead of a cause counted twice, for foo
  // and bar; it must itself occur at least twice.
  EXPECT_EQ(summary.causes[0].cause, kHostDefault);
  EXPECT_EQ(summary.causes[1].cause, "property not held by the host");
  EXPECT_EQ(summary.causes[1].count, 2u);
}

}  // namespace
}  // namespace cssfilter::tool
