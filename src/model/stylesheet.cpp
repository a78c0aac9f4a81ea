// Rules and the lookup of the declarations that apply to one style name.
#include "model/stylesheet.h"

#include <algorithm>

namespace cssfilter {

bool Rule::matches(std::string_view name) const {
  return std::any_of(selectors_.begin(), selectors_.end(),
                     [name](const std::unique_ptr<Selector>& s) { return s && s->text() == name; });
}

namespace {

// A vector destroys its elements first to last; a rule releases its parts newest first.
template <typename T>
void destroyLastToFirst(std::vector<std::unique_ptr<T>>& items) {
  while (!items.empty()) items.pop_back();
}

}  // namespace

Rule::~Rule() {
  destroyLastToFirst(declarations_);
  destroyLastToFirst(selectors_);
}

Stylesheet::~Stylesheet() {
  // Release in reverse order of creation, as the rules were assembled.
  ruleIndex_.clear();
  while (!rules_.empty()) {
    std::unique_ptr<Rule> rule = std::move(rules_.back());
    rules_.pop_back();
    rule.reset();
  }
  styleCache_.clear();
}

void Stylesheet::addRule(std::unique_ptr<Rule> rule) {
  if (rule) rules_.push_back(std::move(rule));
}

// A rule that lists the same text twice still contributes once: a rule's position is
// appended only when it differs from the last one recorded for that text. Rules are
// indexed in order, so each list stays in document order. The keys view selector texts
// owned by the rules, which live as long as the style sheet.
const std::vector<std::size_t>* Stylesheet::rulesMatching(std::string_view name) {
  for (; indexedRules_ < rules_.size(); ++indexedRules_) {
    for (const auto& selector : rules_[indexedRules_]->selectors()) {
      if (!selector) continue;
      auto& positions = ruleIndex_[std::string_view(selector->text())];
      if (positions.empty() || positions.back() != indexedRules_) positions.push_back(indexedRules_);
    }
  }
  const auto found = ruleIndex_.find(name);
  return found == ruleIndex_.end() ? nullptr : &found->second;
}

const MatchedStyle& Stylesheet::matchedStyle(const std::string& name) {
  if (const auto cached = styleCache_.find(name); cached != styleCache_.end()) return *cached->second;
  auto style = std::make_unique<MatchedStyle>(name);
  if (const auto* positions = rulesMatching(name)) {
    for (std::size_t position : *positions)
      for (const auto& declaration : rules_[position]->declarations())
        if (declaration) style->set(declaration->propertyId(), declaration->value());
  }
  return *styleCache_.emplace(name, std::move(style)).first->second;
}

std::vector<const Declaration*> Stylesheet::matchingDeclarations(std::string_view name) {
  std::vector<const Declaration*> found;
  if (const auto* positions = rulesMatching(name)) {
    for (std::size_t position : *positions)
      for (const auto& declaration : rules_[position]->declarations())
        if (declaration) found.push_back(declaration.get());
  }
  return found;
}

}  // namespace cssfilter
