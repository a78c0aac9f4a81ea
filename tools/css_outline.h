// Style sheets as an author reads them, for the round-trip report: rules with their
// selectors and declarations, at-rule blocks (and all they nest) set aside whole. The
// filter's own reader may read the same text otherwise; the report compares what the
// author wrote with what came back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cssfilter::tool {

struct WrittenDeclaration {
  std::string property;  // letters in lower case, blanks collapsed
  std::string value;     // blanks collapsed, trimmed, letter case kept
};

struct WrittenRule {
  std::vector<std::string> selectors;  // blanks collapsed
  std::vector<WrittenDeclaration> declarations;
  std::size_t line = 0;  // of the rule's first selector, from 1
};

struct WrittenSheet {
  std::vector<WrittenRule> rules;
  std::size_t atRuleBlocks = 0;
};

// The text of a CSS file for reading here: UTF-16 with a byte-order mark (either order)
// as UTF-8 without the mark, an unpaired surrogate as U+FFFD; any other bytes as they are.
std::string textOfFile(const std::vector<unsigned char>& file);

// Reads any ASCII-compatible text; never fails. Comments are dropped, strings kept whole,
// statement at-rules (@import ...;) skipped, an unclosed block runs to the end.
WrittenSheet readWrittenSheet(std::string_view text);

// One selector's declarations over the whole sheet, in the order written, each with the
// rule it stands in (an index into WrittenSheet::rules).
struct WrittenStyle {
  std::string selector;
  struct Entry {
    WrittenDeclaration declaration;
    std::size_t rule;
  };
  std::vector<Entry> entries;
};
// The styles of the sheet in order of first appearance.
std::vector<WrittenStyle> stylesOf(const WrittenSheet& sheet);

// `text` with the letters A to Z in lower case; no other byte changes.
std::string lowered(std::string_view text);
// Blanks collapsed to one space and trimmed at both ends.
std::string collapsed(std::string_view text);
// A value as compared when only its spelling may differ: letters in lower case, no quotes,
// blanks collapsed.
std::string comparable(std::string_view value);

}  // namespace cssfilter::tool
