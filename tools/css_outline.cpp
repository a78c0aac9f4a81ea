// A small reader of rules and declarations for the round-trip report.
#include "css_outline.h"

#include <map>

#include "unicode.h"

namespace cssfilter::tool {
namespace {

// Reads a sheet in passes instead of tokenizing it fully. Comments go first, then readWrittenSheet
// finds each top-level block and cuts its prelude at commas and its body at semicolons, and
// stylesOf regroups the resulting rules by selector. Line numbers hold because the first pass
// keeps the line breaks inside comments. The scanners test single ASCII characters, so UTF-16
// bytes have to pass through textOfFile beforehand.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Comments become one space, or their line breaks, so that line numbers stay right.
std::string withoutComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      out += c;
      // The escape is handled before the quote test, so \" does not end the string. A bare line
      // break does end it, which keeps a missing quote from hiding the comments on later lines.
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == quote || c == '\n')
        quote = 0;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) end = text.size();
      out += ' ';
      for (std::size_t j = i; j < end; ++j)
        if (text[j] == '\n') out += '\n';
      // This is the closing slash, which the loop's own increment then passes. For an unclosed
      // comment it lies beyond the text and ends the loop.
      i = end + 1;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    out += c;
  }
  return out;
}

// Splits at `separator` outside strings, parentheses and brackets.
std::vector<std::string> splitOutside(std::string_view text, char separator) {
  // There is at least one part, even for empty text, and "a;" gives "a" and "". The callers drop
  // the empty ones.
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
      // Both kinds of bracket share one counter, so url(a;b) stays in one piece. A stray closer at
      // depth zero is ignored; a negative depth would stop later separators from matching.
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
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
      // The brace at `open` is counted as well, so in "{a{}b}" the depth reaches 0 at position 5,
      // not at the inner brace.
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isBlank(c)) {
      // Blanks at the start add nothing, and a run adds one space, so at most one is left to
      // remove at the end.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string comparable(std::string_view value) {
  std::string out;
  // Quotes go before the blanks are collapsed, so blanks just inside them are trimmed too: '"
  // Arial "' becomes "arial".
  for (char c : lowered(value))
    if (c != '"' && c != '\'') out += c;
  return collapsed(out);
}

std::string textOfFile(const std::vector<unsigned char>& file) {
  const bool little = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE;
  const bool big = file.size() >= 2 && file[0] == 0xFE && file[1] == 0xFF;
  if (!little && !big) return std::string(file.begin(), file.end());
  std::vector<unsigned char> units(file.begin() + 2, file.end());
  // The conversion is given low byte first, so big-endian pairs are swapped: 00 41 becomes 41 00.
  // An odd last byte is left alone and not counted as a unit.
  if (big)
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  return unicode::utf8FromUtf16(ByteView(units.data(), units.size()), units.size() / 2);
}

WrittenSheet readWrittenSheet(std::string_view source) {
  const std::string text = withoutComments(source);
  const std::string_view view(text);
  WrittenSheet sheet;
  std::size_t at = 0, line = 1, counted = 0;
  // Counts on from where the last call stopped, so the text is walked just once. Positions must
  // therefore not decrease between calls, which holds as `at` only moves forward.
  const auto lineAt = [&](std::size_t position) {
    for (; counted < position && counted < text.size(); ++counted)
      if (text[counted] == '\n') ++line;
    return line;
  };
  while (at < text.size()) {
    std::size_t open = at;
    char quote = 0;
    while (open < text.size() && (quote != 0 || (text[open] != '{' && text[open] != ';'))) {
      if (quote != 0 && text[open] == quote)
        quote = 0;
      else if (quote == 0 && (text[open] == '"' || text[open] == '\''))
        quote = text[open];
      ++open;
    }
    // Trailing text with neither a block nor a semicolon is dropped.
    if (open >= text.size()) break;
    // Skips the blanks after the previous block, so the line reported is the selector's own.
    std::size_t first = at;
    while (first < open && isBlank(text[first])) ++first;
    const std::string prelude = collapsed(view.substr(at, open - at));
    if (text[open] == ';') {  // a statement at-rule such as @import, or a stray declaration
      at = open + 1;
      continue;
    }
    const std::size_t close = blockEnd(view, open);
    const std::string_view block =
        view.substr(open + 1, (close == std::string_view::npos ? text.size() : close) - open - 1);
    // Set before the at-rule test, so that skipping such a block also skips the rules nested in
    // it.
    at = close == std::string_view::npos ? text.size() : close + 1;
    if (!prelude.empty() && prelude[0] == '@') {
      ++sheet.atRuleBlocks;
      continue;
    }
    WrittenRule rule;
    rule.line = lineAt(first);
    for (const std::string& selector : splitOutside(prelude, ','))
      if (std::string s = collapsed(selector); !s.empty()) rule.selectors.push_back(s);
    for (const std::string& item : splitOutside(block, ';')) {
      // The first colon divides the item, so "a: b:c" has the value "b:c". Items lacking a colon,
      // a property or a value are dropped.
      const std::size_t colon = item.find(':');
      if (colon == std::string::npos) continue;
      std::string property = lowered(collapsed(std::string_view(item).substr(0, colon)));
      std::string value = collapsed(std::string_view(item).substr(colon + 1));
      if (!property.empty() && !value.empty()) rule.declarations.push_back({property, value});
    }
    // Rules without a selector are not stored, so the indices stylesOf hands out count stored
    // rules only.
    if (!rule.selectors.empty()) sheet.rules.push_back(std::move(rule));
  }
  return sheet;
}

std::vector<WrittenStyle> stylesOf(const WrittenSheet& sheet) {
  std::vector<WrittenStyle> styles;
  std::map<std::string, std::size_t, std::less<>> index;
  for (std::size_t r = 0; r < sheet.rules.size(); ++r) {
    const WrittenRule& rule = sheet.rules[r];
    for (const std::string& selector : rule.selectors) {
      // The map holds positions, not pointers, because `styles` may reallocate as it grows. For a
      // known selector emplace changes nothing and returns its entry: "a,b{x:1} a{y:2}" gives a
      // both declarations, from rules 0 and 1, and b the first.
      auto [found, added] = index.emplace(selector, styles.size());
      if (added) styles.push_back({selector, {}});
      WrittenStyle& style = styles[found->second];
      for (const WrittenDeclaration& declaration : rule.declarations)
        style.entries.push_back({declaration, r});
    }
  }
  return styles;
}

}  // namespace cssfilter::tool
