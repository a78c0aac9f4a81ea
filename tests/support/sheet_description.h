// The reader's results as readable texts, for comparing with expected texts in tests. What
// is described comes from the path the import takes: the flat style sheet that
// parseStylesheet fills, and the DeclarationSink that the block cutter, the shorthand
// expansion and the value checks hand their declarations to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/values.h"
#include "model/flat_stylesheet.h"

namespace cssfilter::testing {

// A sink that keeps every declaration it is handed, its value copied.
class RecordingSink final : public DeclarationSink {
 public:
  struct Entry {
    PropertyId id;
    std::string value;
    ValueId keyword;
  };
  void add(PropertyId id, std::string_view value, ValueId keyword) override {
    entries.push_back({id, std::string(value), keyword});
  }
  // "name:value|name:value" in the order they came, with the property names of the
  // vocabulary.
  std::string describe() const;

  std::vector<Entry> entries;
};

// One line per rule: the selector texts joined by ",", a space, then the declarations in
// braces: "h1,p.note {color:red|margin-top:6pt}".
std::vector<std::string> describeRules(const flat::Stylesheet& sheet);
// parseStylesheet over `css`, described; the call's -1 for an empty text is checked too.
std::vector<std::string> readRules(std::string css);
// The style whose selector text is exactly `name`; nullopt when there is none, and when
// more than one style has that text, which the style index must never let happen.
std::optional<flat::StyleId> styleNamed(const flat::Stylesheet& sheet, std::string_view name);
// Every declaration the rules of the style keep, rule by rule in document order: what the
// merge picks from.
std::vector<const flat::Declaration*> matchingDeclarations(const flat::Stylesheet& sheet,
                                                           flat::StyleId style);

// The declarations the block text `block` gives when a rule "p { block }" is read: the
// block's text goes through the scanner and the cutter as any other would.
std::string readBlock(std::string_view block);

}  // namespace cssfilter::testing
