// A small reader of rules and declarations for the round-trip report. It reads the input
// as an author wrote it (nested blocks of at-rules are skipped whole), which is what a user
// compares the output with; the filter's own reader may read the same text differently.
#include "convert_report.h"

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

namespace cssfilter::tool {
namespace {

// readSheet stores the property in lower case but leaves the value's letter case as written, so
// the report can quote it. Neither is empty there.
struct Declaration {
  std::string property, value;
};

struct Rule {
  std::vector<std::string> selectors;
  std::vector<Declaration> declarations;
};

struct Sheet {
  std::vector<Rule> rules;
  // Counts outermost blocks only: an at-rule nested inside another is skipped along with it and
  // adds nothing.
  std::size_t atRuleBlocks = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Blanks collapsed to one space and trimmed at both ends.
std::string collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isBlank(c)) {
      // The empty check drops leading blanks and the back check folds a run, so " a \n b" becomes
      // "a b".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Only ASCII letters change; the bytes of a UTF-8 character pass through as they are.
std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Strings are copied as they stand, so a comment opener inside quotes survives.
std::string withoutComments(std::string_view text) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      out += c;
      // The escaped character is copied together with its backslash, so an escaped quote does not
      // end the string.
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      if (end == std::string_view::npos) break;
      // Stops on the closing slash; the loop's own increment then steps past it.
      i = end + 1;
      // The blank keeps the words on either side of a comment apart.
      out += ' ';
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    out += c;
  }
  return out;
}

// Splits at `separator` outside strings, parentheses and brackets.
std::vector<std::string> splitOutside(std::string_view text, char separator) {
  // Empty parts are returned too, and an empty text gives one empty part, so callers filter them.
  // Splitting "a:is(b,c),d" at the comma gives "a:is(b,c)" and "d".
  std::vector<std::string> parts;
  std::string part;
  char quote = 0;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else if (c == '\\' && i + 1 < text.size())
        part += text[++i];
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      // The depth guard treats a stray closing bracket as plain text. A negative depth would stop
      // further splitting.
      --depth;
    } else if (c == separator && depth == 0) {
      parts.push_back(part);
      part.clear();
      continue;
    }
    part += c;
  }
  parts.push_back(part);
  return parts;
}

// The end of the block whose '{' is at `open`: the position of its '}', or npos.
std::size_t blockEnd(std::string_view text, std::size_t open) {
  // Scanning starts on the opening brace itself, which raises depth to 1. In "{a{b}c}" the brace
  // at 4 lowers it from 2 to 1, and the one at 6 reaches 0 and is returned.
  char quote = 0;
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

Sheet readSheet(std::string_view source) {
  // Must outlive the views cut from it below. With comments gone, the scans need not watch for
  // braces or semicolons inside them.
  const std::string text = withoutComments(source);
  Sheet sheet;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = at;
    char quote = 0;
    // Finds what ends the prelude. Quotes are tracked so that a semicolon or brace inside a
    // string, as in an @import name, does not end it early.
    while (open < text.size() && (quote != 0 || (text[open] != '{' && text[open] != ';'))) {
      if (quote != 0 && text[open] == quote)
        quote = 0;
      else if (quote == 0 && (text[open] == '"' || text[open] == '\''))
        quote = text[open];
      ++open;
    }
    // Trailing text with neither a block nor a semicolon is dropped.
    if (open >= text.size()) break;
    const std::string prelude = collapsed(std::string_view(text).substr(at, open - at));
    if (text[open] == ';') {  // a statement at-rule such as @import
      at = open + 1;
      continue;
    }
    const std::size_t close = blockEnd(text, open);
    // An unclosed block runs to the end of the text. For "p{a:b}", open is 1 and close is 5, so
    // the length is 3 and the block is "a:b".
    const std::string_view block = std::string_view(text).substr(
        open + 1, (close == std::string_view::npos ? text.size() : close) - open - 1);
    // Moved on before the at-rule test, so that its continue skips the whole block.
    at = close == std::string_view::npos ? text.size() : close + 1;
    if (!prelude.empty() && prelude[0] == '@') {
      ++sheet.atRuleBlocks;
      continue;
    }
    Rule rule;
    for (const std::string& selector : splitOutside(prelude, ','))
      if (std::string s = collapsed(selector); !s.empty()) rule.selectors.push_back(s);
    for (const std::string& item : splitOutside(block, ';')) {
      // The first colon separates the two, so a value may contain more of them. Items without a
      // colon are ignored.
      const std::size_t colon = item.find(':');
      if (colon == std::string::npos) continue;
      std::string property = lowered(collapsed(std::string_view(item).substr(0, colon)));
      std::string value = collapsed(std::string_view(item).substr(colon + 1));
      if (!property.empty() && !value.empty()) rule.declarations.push_back({property, value});
    }
    // A rule without declarations is still kept, so its selector appears in the report.
    if (!rule.selectors.empty()) sheet.rules.push_back(rule);
  }
  return sheet;
}

// The declarations of each selector, merged over the sheet (a later value replaces an
// earlier one), in order of first appearance.
struct Style {
  std::string selector;
  std::vector<Declaration> declarations;
};

std::vector<Style> stylesOf(const Sheet& sheet) {
  std::vector<Style> styles;
  // Holds positions rather than pointers, because styles may reallocate as it grows.
  std::map<std::string, std::size_t> index;
  for (const Rule& rule : sheet.rules) {
    for (const std::string& selector : rule.selectors) {
      // For a known selector emplace changes nothing and returns the old position; for a new one,
      // the current size is the index it is about to take.
      auto [found, added] = index.emplace(selector, styles.size());
      if (added) styles.push_back({selector, {}});
      // Taken only after the push_back above, which could invalidate an earlier reference.
      Style& style = styles[found->second];
      for (const Declaration& declaration : rule.declarations) {
        bool replaced = false;
        for (Declaration& existing : style.declarations)
          if (existing.property == declaration.property) existing.value = declaration.value, replaced = true;
        // Later declarations are compared with this one too, so a property repeated within one
        // rule is also merged. "color: red; margin: 0; color: blue" leaves color: blue, then
        // margin: 0.
        if (!replaced) style.declarations.push_back(declaration);
      }
    }
  }
  return styles;
}

// Values compare without letter case, quotes and repeated blanks.
std::string comparable(const std::string& value) {
  std::string out;
  for (char c : lowered(value))
    if (c != '"' && c != '\'') out += c;
  // Collapsing comes last because removing quotes can bring blanks together or expose them at the
  // ends.
  return collapsed(out);
}

}  // namespace

std::string convertReport(const std::string& input, const std::string& output) {
  const std::vector<Style> before = stylesOf(readSheet(input));
  const std::vector<Style> after = stylesOf(readSheet(output));
  // Points into after, which must stay unmodified while the map is in use.
  std::map<std::string, const Style*> exported;
  for (const Style& style : after) exported.emplace(style.selector, &style);

  std::string report;
  std::size_t unchanged = 0, changed = 0, lost = 0;
  // Driven by the input's selectors, so a rule found only in the output is not reported.
  for (const Style& style : before) {
    // The export writes a style name's blanks as underscores.
    std::string name = style.selector;
    for (char& c : name)
      if (c == ' ') c = '_';
    auto found = exported.find(name);
    // The filter's reader drops the blanks of a selector it keeps whole ("div em" is "divem").
    std::string joined;
    for (char c : style.selector)
      if (c != ' ') joined += c;
    // Tried only when the underscore form is not found. Without spaces in the selector, the joined
    // name would repeat the first lookup.
    if (found == exported.end() && joined != style.selector) found = exported.find(joined);
    // When null, each declaration of this selector ends up counted as lost.
    const Style* back = found == exported.end() ? nullptr : found->second;
    report += style.selector;
    if (!back)
      report += " (no rule came back)";
    else if (back->selector != style.selector)
      report += " (came back as " + back->selector + ")";
    report += "\n";
    for (const Declaration& declaration : style.declarations) {
      const std::string written = declaration.property + ": " + declaration.value;
      const Declaration* same = nullptr;
      std::string longhands;
      if (back) {
        for (const Declaration& candidate : back->declarations) {
          if (candidate.property == declaration.property) same = &candidate;
          // A prefix test: for margin it accepts margin-left but not margin itself.
          const bool ownLonghand = candidate.property.rfind(declaration.property + "-", 0) == 0;
          bool writtenToo = false;
          for (const Declaration& other : style.declarations)
            writtenToo = writtenToo || other.property == candidate.property;
          // A longhand that the input also wrote is left out here, since it gets its own line.
          // With "margin: 0; margin-left: 18pt", margin-left is not listed as a result of margin.
          if (ownLonghand && !writtenToo)
            longhands += (longhands.empty() ? "" : "; ") + candidate.property + ": " + candidate.value;
        }
      }
      // The same property takes precedence over longhands, which are considered only when it did
      // not come back.
      if (same && comparable(same->value) == comparable(declaration.value)) {
        report += "  unchanged  " + written + "\n";
        ++unchanged;
      } else if (same) {
        report += "  changed    " + written + "  ->  " + same->property + ": " + same->value + "\n";
        ++changed;
      } else if (!longhands.empty()) {
        // Counts as one change however many longhands came back, and their values are not weighed
        // against the shorthand's.
        report += "  changed    " + written + "  ->  " + longhands + "\n";
        ++changed;
      } else {
        report += "  lost       " + written + "\n";
        ++lost;
      }
    }
  }
  // Each merged declaration took exactly one branch above, so the three counts add up to the
  // number of declarations compared.
  report += std::to_string(before.size()) + " selectors: " + std::to_string(unchanged) +
            " declarations unchanged, " + std::to_string(changed) + " changed, " + std::to_string(lost) +
            " lost";
  // The input is read again because stylesOf keeps only the rules, not this count.
  const std::size_t atRules = readSheet(input).atRuleBlocks;
  if (atRules != 0) report += "; " + std::to_string(atRules) + " at-rule blocks not compared";
  return report + "\n";
}

}  // namespace cssfilter::tool
