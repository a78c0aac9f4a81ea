// The HTML page of a round trip. Styles are grouped by what happened to them, largest loss
// first, each group a <details> element so that a sheet of thousands of styles opens
// quickly; the browser lays out a style only when it scrolls into view.
#include "report_page.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace cssfilter::tool {
namespace {

// Goes whole into the page's one style element, since the page's content policy admits inline
// styles and loads nothing. The `.box` rules confine a specimen: `contain: layout paint` with
// `overflow: hidden` makes the box the containing block even for a fixed or absolute declaration
// and clips what sticks out, so one style cannot cover the rest of the report. The `tr.*`
// selectors have to match the words that verdictKey returns, because the rows take their class
// from it.
constexpr const char* kPageStyle = R"(
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin: 0 0 .5em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
td.count { text-align: right; font-variant-numeric: tabular-nums; }
details.group > summary { font-size: 1.2em; font-weight: bold; margin: 1em 0 .5em; cursor: pointer; }
details.cause { margin-left: 1em; }
details.cause > summary { font-weight: bold; margin: .6em 0 .3em; cursor: pointer; }
article.style { content-visibility: auto; contain-intrinsic-size: auto 24em; border-top: 1px solid #999; padding: .5em 0 1em; }
article.style h3 { font: bold 1em monospace; margin: 0 0 .4em; overflow-wrap: anywhere; }
.sides { display: flex; gap: 1em; }
.side { flex: 1 1 0; min-width: 0; }
.side h4 { margin: 0 0 .2em; font-size: .85em; color: #555; }
.box { box-sizing: border-box; position: relative; overflow: hidden; contain: layout paint; min-height: 3em;
       max-height: 9em; border: 1px dashed #bbb; padding: 4px; background: #fff; color: #000; font: 16px serif; }
.box > p { margin: 0; }
table.declarations { width: 100%; margin-top: .5em; font: 12px/1.3 monospace; }
table.declarations td { overflow-wrap: anywhere; }
tr.kept td.verdict { color: #176f2c; }
tr.respelled td.verdict { color: #2b6cb0; }
tr.changed td.verdict { color: #a05a00; }
tr.lost td.verdict { color: #b3261e; font-weight: bold; }
tr.added td.verdict { color: #6b46c1; }
td.cause { font-family: sans-serif; }
.note { color: #555; font-size: .9em; }
)";

// Inserted into the markup without escaping, so it has to stay free of HTML's special characters.
constexpr const char* kSpecimenText = "The quick brown fox jumps over the lazy dog; 0123456789.";

// Whether a declaration may stand in a specimen's inline style: nothing that fetches, no
// escape that could spell such a thing, nothing that ends the declaration or the attribute.
bool safeInStyle(const WrittenDeclaration& declaration) {
  // Property and value are checked as one lowercase string, as the function names and the a-z scan
  // below are lowercase. The colon between them stops the backward scan from running from a value
  // into the property name.
  const std::string text = lowered(declaration.property + ":" + declaration.value);
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative,
  // compare below 0x20 and be taken for a control character.
  for (char c : text)
    if (c == '\\' || c == '{' || c == '}' || c == ';' || c == '<' || c == '>' || c == '@' ||
        static_cast<unsigned char>(c) < 0x20)
      return false;
  // An allow list: a function not named here keeps its declaration out of the specimen, harmless
  // ones included. The array size has to follow the number of entries.
  static constexpr std::array<std::string_view, 12> kFunctions = {
      "rgb(", "rgba(", "hsl(", "hsla(", "calc(", "var(", "min(", "max(", "clamp(", "hwb(", "lab(", "lch("};
  // Each "(" is examined, so nested calls are checked too. In "width:calc(var(--x))" the names
  // found are "calc(" and "var(", and both pass; "background:url(x)" yields "url(" and is refused.
  // A bare parenthesis, as in "calc((1px + 2px) * 2)", yields just "(" and is refused as well.
  for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    // Walks back over letters and hyphens to the start of the name. Hyphens have to count:
    // "linear-gradient(" is compared whole, not as "gradient(".
    std::size_t start = open;
    while (start > 0 && ((text[start - 1] >= 'a' && text[start - 1] <= 'z') || text[start - 1] == '-'))
      --start;
    const std::string_view name = std::string_view(text).substr(start, open - start + 1);
    bool allowed = false;
    for (std::string_view f : kFunctions) allowed = allowed || name == f;
    if (!allowed) return false;
  }
  return true;
}

// Declarations that safeInStyle refuses are dropped without a trace here; appendStyle marks their
// rows instead. The result is already escaped for a double-quoted attribute, so callers insert it
// as it is: escaping again would turn &quot; into &amp;quot; and break quoted font names.
std::string inlineStyle(const std::vector<WrittenDeclaration>& declarations) {
  std::string style;
  for (const WrittenDeclaration& d : declarations)
    if (safeInStyle(d)) style += d.property + ": " + d.value + "; ";
  return escapedHtml(style);
}

// A character style is shown on a span amid plain text, so that its difference from the
// surroundings can be seen; any other style gets a paragraph of its own. `side` is not escaped and
// has to be a plain literal, as both calls pass.
std::string specimen(const std::vector<WrittenDeclaration>& declarations, bool character, const char* side) {
  const std::string style = inlineStyle(declarations);
  if (character)
    return std::string("<p>Plain text, then <span class=\"specimen\" data-side=\"") + side + "\" style=\"" +
           style + "\">a phrase in the style</span>, then plain text again.</p>";
  return std::string("<p class=\"specimen\" data-side=\"") + side + "\" style=\"" + style + "\">" +
         kSpecimenText + "</p>";
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// Appends one style as an article: the two specimens side by side, then a table with a row per
// finding. An empty returnedName means that no rule came back, the same test that groupOf uses,
// and then a note takes the place of the returned specimen.
void appendStyle(std::string& page, const StyleFindings& style) {
  page += "<article class=\"style\"><h3>" + escapedHtml(style.selector);
  if (style.returnedName.empty())
    page += " <span class=\"note\">(no rule came back)</span>";
  else if (style.returnedName != style.selector)
    page += " <span class=\"note\">(came back as " + escapedHtml(style.returnedName) + ")</span>";
  page +=
      "</h3>\n<div class=\"sides\"><div class=\"side\"><h4>As written</h4><div class=\"box\">" +
      specimen(style.written, style.characterStyle, "written") +
      "</div></div><div class=\"side\"><h4>As the host keeps it" +
      std::string(style.characterStyle ? " (a character style)" : "") + "</h4><div class=\"box\">" +
      (style.returnedName.empty() ? std::string("<p class=\"note\">nothing came back</p>")
                                  : specimen(style.returned, style.characterStyle, "returned")) +
      "</div></div></div>\n<table class=\"declarations\"><tr><th>class</th><th>as written</th><th>as it came "
      "back</th><th>cause</th></tr>\n";
  for (const Finding& finding : style.findings) {
    if (isHostDefault(finding)) continue;  // the same for most styles: in one row below
    // What came back for it, for a specimen of this declaration alone.
    std::vector<WrittenDeclaration> back;
    // A kept declaration is itself what came back; for the other verdicts the list rests on
    // returnedDeclarations alone. If that is empty, data-returned is an empty string.
    if (finding.verdict == Verdict::Kept) back.push_back(finding.declaration);
    for (const WrittenDeclaration& d : finding.returnedDeclarations) back.push_back(d);
    const std::string text = escapedHtml(finding.declaration.property + ": " + finding.declaration.value);
    // One refused declaration on either side is enough to mark the row, because the specimen then
    // does not show the whole finding.
    bool shown = safeInStyle(finding.declaration);
    for (const WrittenDeclaration& d : back) shown = shown && safeInStyle(d);
    // The row carries its data for a single-declaration specimen in data-* attributes. inlineStyle
    // has escaped its own result, while the joined longhands are escaped here. An added
    // declaration has nothing written, so its text moves to the "came back" column and the "as
    // written" cell stays empty.
    page += std::string("<tr class=\"") + std::string(verdictKey(finding.verdict)) + "\" data-properties=\"" +
            escapedHtml(joined(finding.longhands)) + "\" data-returned=\"" + inlineStyle(back) + "\"" +
            (finding.verdict == Verdict::Changed && !finding.keptLonghands.empty()
                 ? " data-kept=\"" + escapedHtml(joined(finding.keptLonghands)) + "\""
                 : std::string()) +
            (finding.overridden ? " data-overridden=\"1\"" : "") + (shown ? "" : " data-unshown=\"1\"") +
            "><td class=\"verdict\">" + escapedHtml(verdictName(finding.verdict)) + "</td><td>" +
            (finding.verdict == Verdict::Added ? "" : text) + "</td><td>" +
            (finding.verdict == Verdict::Added ? text : escapedHtml(finding.returned));
    page += "</td><td class=\"cause\">" + escapedHtml(finding.cause);
    if (!finding.detail.empty()) page += ": " + escapedHtml(finding.detail);
    if (!shown) page += " <span class=\"note\">(not in the specimen)</span>";
    page += "</td></tr>\n";
  }
  // Gathers the findings that the loop above skipped into one row, left out when there are none.
  if (const std::string defaults = hostDefaultsOf(style); !defaults.empty())
    page += "<tr class=\"added\"><td class=\"verdict\">added</td><td></td><td>" + escapedHtml(defaults) +
            "</td><td class=\"cause\">host defaults</td></tr>\n";
  page += "</table></article>\n";
}

// The groups, worst first: what a style lost decides where it stands; within the first two,
// the cause of its first loss.
enum Group { kNothingBack, kLosses, kChanges, kWhole, kGroups };
// Indexed by Group, so titles and enumerators have to keep the same order. kGroups is the count
// and has to stay last.
constexpr const char* kGroupTitles[kGroups] = {"Styles of which no rule came back",
                                               "Styles that lost declarations", "Styles with changed values",
                                               "Styles kept whole"};

// A loss outranks a change wherever it stands: findings of Changed, then Lost give kLosses, so the
// loop cannot stop at the first change. Respelled and added declarations do not count against a
// style, which still lands in kWhole.
Group groupOf(const StyleFindings& style) {
  if (style.returnedName.empty()) return kNothingBack;
  bool changed = false;
  for (const Finding& finding : style.findings) {
    if (finding.verdict == Verdict::Lost) return kLosses;
    changed = changed || finding.verdict == Verdict::Changed;
  }
  return changed ? kChanges : kWhole;
}

// The cause of a style's first lost declaration.
std::string firstLossCause(const StyleFindings& style) {
  // Takes the findings in their given order. The fallback serves a style of which no rule came
  // back but which has no lost declaration, for instance one without findings.
  for (const Finding& finding : style.findings)
    if (finding.verdict == Verdict::Lost) return finding.cause;
  return "nothing lost";
}

}  // namespace

// Works in a single pass, so the ampersands it writes are not escaped again. Both quote characters
// are replaced, which makes the result fit for attributes as well as text; UTF-8 bytes pass
// through unchanged.
std::string escapedHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string reportPage(const ConversionFindings& findings, std::string_view title) {
  const FindingSummary summary = summarise(findings);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<title>What came across: " +
      escapedHtml(title) + "</title>\n<style>" + kPageStyle +
      "</style></head>\n<body>\n<h1>What came across: " + escapedHtml(title) + "</h1>\n<p>" +
      std::to_string(summary.styles) + " styles, " + std::to_string(summary.stylesBack) +
      " came back as host styles.";
  if (findings.atRuleBlocks != 0)
    page += " " + std::to_string(findings.atRuleBlocks) + " at-rule blocks were not compared.";
  page +=
      " Each style shows a specimen as written and as the host keeps it; the host's side carries only "
      "the declarations that came back.</p>\n<table "
      "class=\"summary\"><tr><th>class</th><th>declarations</th></tr>\n";
  // Fixes the order of the summary rows. A verdict missing from this list would get no row, though
  // its declarations are counted. Each value also serves as an index into summary.verdicts.
  constexpr Verdict kVerdicts[] = {Verdict::Kept, Verdict::Respelled, Verdict::Changed, Verdict::Lost,
                                   Verdict::Added};
  for (Verdict verdict : kVerdicts)
    page += std::string("<tr class=\"") + std::string(verdictKey(verdict)) + "\"><td class=\"verdict\">" +
            escapedHtml(verdictName(verdict)) + "</td><td class=\"count\">" +
            std::to_string(summary.verdicts[static_cast<int>(verdict)]) + "</td></tr>\n";
  page +=
      "</table>\n<h2>By cause</h2>\n<table "
      "class=\"causes\"><tr><th>class</th><th>cause</th><th>declarations</th></tr>\n";
  for (const FindingCount& count : summary.causes)
    page += std::string("<tr class=\"") + std::string(verdictKey(count.verdict)) +
            "\"><td class=\"verdict\">" + escapedHtml(verdictName(count.verdict)) + "</td><td>" +
            escapedHtml(count.cause) + "</td><td class=\"count\">" + std::to_string(count.count) +
            "</td></tr>\n";
  page += "</table>\n";

  std::array<std::vector<const StyleFindings*>, kGroups> groups;
  // The groups hold pointers into `findings.styles`, which stays unchanged for the whole call.
  // Within a group the styles keep their order in the findings.
  for (const StyleFindings& style : findings.styles) groups[groupOf(style)].push_back(&style);
  for (int g = 0; g < kGroups; ++g) {
    if (groups[g].empty()) continue;
    // The first group starts open whatever its size, the others up to 200 styles: a group of 201
    // starts closed.
    page += std::string("<details class=\"group\"") + (g == 0 || groups[g].size() <= 200 ? " open" : "") +
            "><summary>" + kGroupTitles[g] + " (" + std::to_string(groups[g].size()) + ")</summary>\n";
    // These two groups hold no lost declaration, so firstLossCause would put all their styles
    // under "nothing lost"; they are listed directly.
    if (g == kWhole || g == kChanges) {
      for (const StyleFindings* style : groups[g]) appendStyle(page, *style);
    } else {
      // Styles that lost something, by the first cause of a loss, the most frequent first.
      std::map<std::string, std::vector<const StyleFindings*>> byCause;
      for (const StyleFindings* style : groups[g]) byCause[firstLossCause(*style)].push_back(style);
      std::vector<std::pair<std::string, std::vector<const StyleFindings*>>> causes(byCause.begin(),
                                                                                    byCause.end());
      // The map delivers the causes in alphabetical order and the stable sort keeps that order
      // among equal counts, so the same findings give the same page. Causes a, b and c with 3, 7
      // and 3 styles come out as b, a, c.
      std::stable_sort(causes.begin(), causes.end(),
                       [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
      for (const auto& [cause, styles] : causes) {
        page += std::string("<details class=\"cause\"") + (styles.size() <= 50 ? " open" : "") +
                "><summary>" + escapedHtml(cause) + " (" + std::to_string(styles.size()) + ")</summary>\n";
        for (const StyleFindings* style : styles) appendStyle(page, *style);
        page += "</details>\n";
      }
    }
    page += "</details>\n";
  }
  page += "</body></html>\n";
  return page;
}

}  // namespace cssfilter::tool
