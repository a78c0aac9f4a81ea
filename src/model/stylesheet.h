// The in-memory style sheet both directions share: rules in the order they were added,
// each a selector group and its declarations, and the lookup by style name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/declaration.h"
#include "model/matched_style.h"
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
  // selectors from last to first, then the cached styles.
  virtual ~Stylesheet();

  // Appends a rule and takes it; null is ignored. Rules added after the first lookup are
  // not seen by names already looked up.
  void addRule(std::unique_ptr<Rule> rule);
  const std::vector<std::unique_ptr<Rule>>& rules() const { return rules_; }

  // The merged declarations of every rule with a selector whose text is exactly `name`;
  // never null, owned by the style sheet, the same object for the same name.
  const MatchedStyle& matchedStyle(const std::string& name);
  // Borrowed pointers to every declaration of every matching rule, in document order.
  std::vector<const Declaration*> matchingDeclarations(std::string_view name);
  // Positions in rules() of the rules with a selector whose text is exactly `name`, in
  // document order, each rule once; null when there are none. The index behind it is
  // extended with any rules added since the previous call.
  const std::vector<std::size_t>* rulesMatching(std::string_view name);

 private:
  std::vector<std::unique_ptr<Rule>> rules_;
  std::unordered_map<std::string, std::unique_ptr<MatchedStyle>> styleCache_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> ruleIndex_;
  std::size_t indexedRules_ = 0;
};

}  // namespace cssfilter
