// The object form of a style sheet: rules in the order they were added, each a selector
// group and its declarations, as objects. No conversion uses it: the import reads into the
// flat style sheet (model/flat_stylesheet.h), whose merge is the only one; this form lets
// tests and tools look at a reading object by object (parseStylesheet's object form).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/declaration.h"
#include "model/selector.h"

namespace cssfilter {

class Rule {
 public:
  Rule() = default;
  Rule(SelectorList selectors, DeclarationList declarations)
      : selectors_(std::move(selectors)), declarations_(std::move(declarations)) {}
  Rule(Rule&&) = default;
  Rule& operator=(Rule&&) = default;
  // Destroys the declarations from last to first, then the selectors from last to first.
  ~Rule();

  const SelectorList& selectors() const { return selectors_; }
  const DeclarationList& declarations() const { return declarations_; }
  // True when some selector's text is exactly `name`.
  bool matches(std::string_view name) const;

 private:
  SelectorList selectors_;
  DeclarationList declarations_;
};

class Stylesheet {
 public:
  Stylesheet() = default;
  Stylesheet(const Stylesheet&) = delete;
  Stylesheet& operator=(const Stylesheet&) = delete;
  // Destroys the rules from last to first, each rule's declarations and then its
  // selectors from last to first.
  virtual ~Stylesheet();

  // Appends a rule and takes it; null is ignored.
  void addRule(std::unique_ptr<Rule> rule);
  const std::vector<std::unique_ptr<Rule>>& rules() const { return rules_; }

 private:
  std::vector<std::unique_ptr<Rule>> rules_;
};

}  // namespace cssfilter
