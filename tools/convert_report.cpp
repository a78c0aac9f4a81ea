// The text and JSON forms of the round-trip report.
#include "convert_report.h"

#include <nlohmann/json.hpp>

namespace cssfilter::tool {
namespace {

// Renders findings that are already classified; no declaration is judged here. Both full reports
// take their totals from summarise, so text and JSON carry the same counts, and the text report
// ends with exactly what summaryText gives on its own. This array sets the order in which the
// class totals appear and supplies the index into summary.verdicts, so a class missing from it
// would be missing from the totals of both forms.
constexpr Verdict kVerdicts[] = {Verdict::Kept, Verdict::Respelled, Verdict::Changed, Verdict::Lost,
                                 Verdict::Added};

// Fills up with spaces on the right to line up columns. Text as long as the width or longer comes
// back uncut: "added" at width 9 gains four spaces, a longer word gains none.
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// The cause and its particulars, as one parenthesis.
std::string causeText(const Finding& finding) {
  // Without a cause there is no bracket, even if a detail is set.
  if (finding.cause.empty()) return "";
  std::string text = finding.cause;
  // An overridden loss reads [cause: detail], everything else [cause (detail)]. The condition is
  // tested once for the opening and once for the closing mark, so both tests must change together.
  if (!finding.detail.empty())
    text += (finding.verdict == Verdict::Lost && finding.overridden ? ": " : " (") + finding.detail +
            (finding.verdict == Verdict::Lost && finding.overridden ? "" : ")");
  return "  [" + text + "]";
}

}  // namespace

std::string summaryText(const FindingSummary& summary, std::size_t atRuleBlocks) {
  std::string text =
      std::to_string(summary.styles) + " styles, " + std::to_string(summary.stylesBack) + " came back;";
  // Kept leads kVerdicts and so follows the semicolon with a plain space; the others get a comma.
  // Classes with a count of zero are printed too.
  for (Verdict verdict : kVerdicts)
    text += std::string(verdict == Verdict::Kept ? " " : ", ") +
            std::to_string(summary.verdicts[static_cast<int>(verdict)]) + " " +
            std::string(verdictName(verdict));
  if (atRuleBlocks != 0) text += "; " + std::to_string(atRuleBlocks) + " at-rule blocks not compared";
  text += "\n";
  for (const FindingCount& count : summary.causes)
    text += "  " + padded(std::to_string(count.count), 7) + padded(verdictName(count.verdict), 9) +
            count.cause + "\n";
  return text;
}

std::string reportText(const ConversionFindings& findings) {
  std::string text;
  for (const StyleFindings& style : findings.styles) {
    text += style.selector;
    if (style.returnedName.empty())
      text += " (no rule came back)";
    else if (style.returnedName != style.selector)
      text += " (came back as " + style.returnedName + ")";
    text += "\n";
    for (const Finding& finding : style.findings) {
      if (isHostDefault(finding)) continue;  // the same for most styles: on one line below
      text += "  " + padded(verdictName(finding.verdict), 17) + finding.declaration.property + ": " +
              finding.declaration.value;
      // The arrow is left out for kept and added declarations, whereas the JSON form gives any
      // returned text that is not empty.
      if (!finding.returned.empty() && finding.verdict != Verdict::Kept && finding.verdict != Verdict::Added)
        text += "  ->  " + finding.returned;
      text += causeText(finding) + "\n";
    }
    if (const std::string defaults = hostDefaultsOf(style); !defaults.empty())
      text += "  " + padded("added", 17) + defaults + "  [host defaults]\n";
  }
  return text + summaryText(summarise(findings), findings.atRuleBlocks);
}

std::string reportJson(const ConversionFindings& findings) {
  using json = nlohmann::ordered_json;
  // The ordered json type keeps keys as inserted, so the order of the statements below is the
  // order in the output.
  const FindingSummary summary = summarise(findings);
  json counts = json::object();
  for (Verdict verdict : kVerdicts)
    counts[std::string(verdictName(verdict))] = summary.verdicts[static_cast<int>(verdict)];
  json causes = json::array();
  for (const FindingCount& count : summary.causes)
    causes.push_back({{"class", verdictName(count.verdict)}, {"cause", count.cause}, {"count", count.count}});
  json styles = json::array();
  for (const StyleFindings& style : findings.styles) {
    json list = json::array();
    // Host defaults are listed one by one here, not gathered on one line as in the text form.
    for (const Finding& finding : style.findings) {
      json item = {{"property", finding.declaration.property},
                   {"value", finding.declaration.value},
                   {"class", verdictName(finding.verdict)}};
      // Empty texts leave their key out, so a script must test for the key.
      if (!finding.cause.empty()) item["cause"] = finding.cause;
      if (!finding.detail.empty()) item["detail"] = finding.detail;
      if (!finding.returned.empty()) item["returned"] = finding.returned;
      list.push_back(std::move(item));
    }
    json entry = {{"selector", style.selector}, {"declarations", std::move(list)}};
    // Unlike the optional keys, this one is present for each style, null when no rule came back.
    entry["returnedAs"] = style.returnedName.empty() ? json(nullptr) : json(style.returnedName);
    if (style.characterStyle) entry["characterStyle"] = true;
    styles.push_back(std::move(entry));
  }
  const json report = {{"summary",
                        {{"styles", summary.styles},
                         {"stylesReturned", summary.stylesBack},
                         {"atRuleBlocksNotCompared", findings.atRuleBlocks},
                         {"classes", std::move(counts)},
                         {"causes", std::move(causes)}}},
                       {"styles", std::move(styles)}};
  // By default dump throws on bytes that are not UTF-8; the replace handler writes U+FFFD for them
  // instead.
  return report.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cssfilter::tool
