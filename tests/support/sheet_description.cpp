// Descriptions of what the reader read, for test expectations.
#include "support/sheet_description.h"

#include <span>

#include "css/parser.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter::testing {
namespace {

// The separator goes in only when `out` already holds text, so a caller starts from an empty
// string and has nothing to trim: color:red followed by margin-top:6pt gives
// "color:red|margin-top:6pt".
void appendDeclaration(std::string& out, PropertyId id, std::string_view value) {
  if (!out.empty()) out += '|';
  const std::string_view name = propertyNameOf(id);
  // An id without a vocabulary name is written as # and its number, so the declaration still shows
  // up in a failed comparison.
  if (name.empty()) {
    out += '#';
    out += std::to_string(id);
  } else {
    out += name;
  }
  out += ':';
  out += value;
}

std::string describeDeclarations(std::span<const flat::Declaration> declarations) {
  std::string out;
  for (const flat::Declaration& d : declarations) appendDeclaration(out, d.property(), d.value());
  return out;
}

}  // namespace

std::string RecordingSink::describe() const {
  std::string out;
  for (const Entry& entry : entries) appendDeclaration(out, entry.id, entry.value);
  return out;
}

std::vector<std::string> describeRules(const flat::Stylesheet& sheet) {
  std::vector<std::string> lines;
  for (const flat::Rule& rule : sheet.rules()) {
    std::string line;
    for (const flat::Selector& selector : sheet.selectorsOf(rule)) {
      if (!line.empty()) line += ',';
      line += selector.text;
    }
    std::string declarations;
    for (const flat::Declaration& d : sheet.declarationsOf(rule))
      appendDeclaration(declarations, d.property(), d.value());
    lines.push_back(line + " {" + declarations + "}");
  }
  return lines;
}

std::vector<std::string> readRules(std::string css) {
  flat::Stylesheet sheet;
  // A nonzero return gives an empty list, which a test cannot tell from a sheet that parsed to no
  // rules.
  if (parseStylesheet(std::move(css), sheet) != 0) return {};
  return describeRules(sheet);
}

std::string readBlock(std::string_view block) {
  flat::Stylesheet sheet;
  parseStylesheet("p {" + std::string(block) + "}", sheet);
  // Only the first rule is described; text that closes the brace itself and opens another rule has
  // that later rule left out.
  return sheet.rules().empty() ? "" : describeDeclarations(sheet.declarationsOf(sheet.rules().front()));
}

std::optional<flat::StyleId> styleNamed(const flat::Stylesheet& sheet, std::string_view name) {
  std::optional<flat::StyleId> found;
  for (flat::StyleId style = 0; style < sheet.styleCount(); ++style) {
    if (sheet.styleName(style) != name) continue;
    // A second match ends the search with nullopt, so a duplicate is never passed off as the first
    // style found.
    if (found) return std::nullopt;
    found = style;
  }
  return found;
}

std::vector<const flat::Declaration*> matchingDeclarations(const flat::Stylesheet& sheet,
                                                           flat::StyleId style) {
  std::vector<const flat::Declaration*> found;
  // rulesOf gives positions into sheet.rules(), not rules. The pointers collected here refer to
  // the sheet's own declarations, so the sheet must outlive the result and stay unchanged while it
  // is used.
  for (std::uint32_t position : sheet.rulesOf(style))
    for (const flat::Declaration& declaration : sheet.declarationsOf(sheet.rules()[position]))
      found.push_back(&declaration);
  return found;
}

}  // namespace cssfilter::testing
