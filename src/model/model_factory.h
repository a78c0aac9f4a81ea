// The single creator of model objects; it chooses the concrete class of each declaration
// and selector. Only the object form of a style sheet (model/stylesheet.h) is made of these
// objects, and no conversion uses that form: they serve tests.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "model/declaration.h"
#include "model/selector.h"
#include "model/stylesheet.h"

namespace cssfilter {

class ModelFactory {
 public:
  static ModelFactory& instance();

  // A ColorDecl for ids 2 and 24, a DisplayDecl for 30, else a Declaration, holding the
  // text minus one pair of enclosing quotes (either quote character at either end).
  std::unique_ptr<Declaration> createDeclaration(PropertyId id, std::string_view text) const;
  // The same class choice, holding `text` exactly as given.
  std::unique_ptr<Declaration> createStoredDeclaration(PropertyId id, std::string_view text) const;

  std::unique_ptr<SelectorList> createSelectorList() const;
  std::unique_ptr<DeclarationList> createDeclarationList() const;
  // A rule holding the lists' elements in order; both lists are consumed. A missing list
  // gives a rule with no selectors and no declarations.
  std::unique_ptr<Rule> createRule(std::unique_ptr<SelectorList> selectors,
                                   std::unique_ptr<DeclarationList> declarations) const;

  std::unique_ptr<Selector> createSimpleSelector(std::string_view name) const;
  std::unique_ptr<Selector> createWildcardSelector() const;
  std::unique_ptr<Selector> createDotSelector(std::string_view element, std::string_view className) const;
  std::unique_ptr<Selector> createHashSelector(std::string_view element, std::string_view id) const;
  // "*" is a wildcard; otherwise a text with a full stop is split at the first one into a
  // DotSelector; otherwise one with "#" into a HashSelector; otherwise a SimpleSelector.
  std::unique_ptr<Selector> selectorFromText(std::string_view text) const;

 private:
  ModelFactory() = default;
};

}  // namespace cssfilter
