// Descriptions of declaration lists and rules for test expectations.
#include "support/css_description.h"

#include "vocabulary/vocabulary.h"

namespace cssfilter::testing {

// Turns declarations and rules into text, so that a test can compare a whole result at once.
// describeRules builds one line for each rule and calls describeDeclarations for the part in
// braces. Null declarations and selectors appear as "(null)" instead of being dereferenced.
std::string describeDeclarations(const DeclarationList& declarations) {
  std::string out;
  for (const auto& d : declarations) {
    if (!out.empty()) out += '|';
    if (!d) {
      out += "(null)";
      continue;
    }
    const std::string_view name = propertyNameOf(d->propertyId());
    // A property id without a vocabulary name is written as a number: an unnamed id 900 gives
    // "#900".
    out += name.empty() ? "#" + std::to_string(d->propertyId()) : std::string(name);
    out += ':';
    out += d->value();
  }
  return out;
}

std::vector<std::string> describeRules(const Stylesheet& stylesheet) {
  std::vector<std::string> lines;
  for (const auto& rule : stylesheet.rules()) {
    std::string line;
    for (std::size_t i = 0; i < rule->selectors().size(); ++i) {
      if (i > 0) line += ',';
      line += rule->selectors()[i] ? rule->selectors()[i]->text() : "(null)";
    }
    line += " {" + describeDeclarations(rule->declarations()) + "}";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace cssfilter::testing
