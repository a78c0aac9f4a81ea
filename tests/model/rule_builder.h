// Rule objects for the model's tests, built the way the object form of the reader builds
// them.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "model/model_factory.h"
#include "model/stylesheet.h"

namespace cssfilter::testing {

inline ModelFactory& factory() { return ModelFactory::instance(); }

struct DeclarationSpec {
  PropertyId id;
  std::string_view value;
};

// A rule from selector texts and declarations.
inline std::unique_ptr<Rule> makeRule(std::initializer_list<std::string_view> selectors,
                                      std::initializer_list<DeclarationSpec> declarations) {
  auto selectorList = factory().createSelectorList();
  for (auto text : selectors) selectorList->push_back(factory().selectorFromText(text));
  auto declarationList = factory().createDeclarationList();
  for (const auto& d : declarations) declarationList->push_back(factory().createDeclaration(d.id, d.value));
  return factory().createRule(std::move(selectorList), std::move(declarationList));
}

}  // namespace cssfilter::testing
