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
  while (!rules_.empty()) {
    std::unique_ptr<Rule> rule = std::move(rules_.back());
    rules_.pop_back();
    rule.reset();
  }
}

void Stylesheet::addRule(std::unique_ptr<Rule> rule) {
  if (rule) rules_.push_back(std::move(rule));
}

}  // namespace cssfilter
