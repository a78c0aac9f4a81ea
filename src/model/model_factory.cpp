// The single creator of model objects.
#include "model/model_factory.h"

#include "vocabulary/text.h"

namespace cssfilter {

// The factory is built on the first call, a step the language makes safe between threads, and the
// reference stays valid until program exit.
ModelFactory& ModelFactory::instance() {
  static ModelFactory factory;
  return factory;
}

// Strips enclosing quotes, then shares the choice of class with createStoredDeclaration, which
// takes its text exactly as given.
std::unique_ptr<Declaration> ModelFactory::createDeclaration(PropertyId id, std::string_view text) const {
  return createStoredDeclaration(id, withoutEnclosingQuotes(text));
}

std::unique_ptr<Declaration> ModelFactory::createStoredDeclaration(PropertyId id,
                                                                   std::string_view text) const {
  std::string value(text);
  // The id alone picks the class behind the base pointer; a property with a class of its own needs
  // a case here, or it becomes a plain Declaration.
  switch (id) {
    case property::kBackgroundColor:
    case property::kColor:
      return std::make_unique<ColorDecl>(id, std::move(value));
    case property::kDisplay:
      return std::make_unique<DisplayDecl>(id, std::move(value));
    default:
      return std::make_unique<Declaration>(id, std::move(value));
  }
}

std::unique_ptr<SelectorList> ModelFactory::createSelectorList() const {
  return std::make_unique<SelectorList>();
}

std::unique_ptr<DeclarationList> ModelFactory::createDeclarationList() const {
  return std::make_unique<DeclarationList>();
}

std::unique_ptr<Rule> ModelFactory::createRule(std::unique_ptr<SelectorList> selectors,
                                               std::unique_ptr<DeclarationList> declarations) const {
  // With either list null the result is a default-constructed Rule, and the other list is
  // destroyed with its contents.
  if (!selectors || !declarations) return std::make_unique<Rule>();
  return std::make_unique<Rule>(std::move(*selectors), std::move(*declarations));
}

std::unique_ptr<Selector> ModelFactory::createSimpleSelector(std::string_view name) const {
  return std::make_unique<SimpleSelector>(std::string(name));
}

std::unique_ptr<Selector> ModelFactory::createWildcardSelector() const {
  return std::make_unique<WildcardSelector>();
}

std::unique_ptr<Selector> ModelFactory::createDotSelector(std::string_view element,
                                                          std::string_view className) const {
  return std::make_unique<DotSelector>(std::string(element), std::string(className));
}

std::unique_ptr<Selector> ModelFactory::createHashSelector(std::string_view element,
                                                           std::string_view id) const {
  return std::make_unique<HashSelector>(std::string(element), std::string(id));
}

// The order of the tests decides mixed texts: the full stop is looked for first, so "a#b.c"
// becomes a dot selector with element "a#b" and class "c".
std::unique_ptr<Selector> ModelFactory::selectorFromText(std::string_view text) const {
  if (text == "*") return createWildcardSelector();
  // Only the first full stop splits: "p.a.b" gives "p" and "a.b", and ".note" an empty element.
  if (const auto dot = text.find('.'); dot != std::string_view::npos)
    return createDotSelector(text.substr(0, dot), text.substr(dot + 1));
  if (const auto hash = text.find('#'); hash != std::string_view::npos)
    return createHashSelector(text.substr(0, hash), text.substr(hash + 1));
  // Empty text also ends here, as a simple selector with an empty name.
  return createSimpleSelector(text);
}

}  // namespace cssfilter
