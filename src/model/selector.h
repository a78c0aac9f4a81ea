// Selectors. A host style is named by a selector's text, and selectors match by text
// equality only: no specificity, no combinators. The classes are the object form's
// (model/stylesheet.h), which no conversion uses; the import keeps selector texts in the
// flat style sheet and shares only SelectorKind with them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cssfilter {

enum class SelectorKind : int { None = 0, Simple = 1, Wildcard = 2, Dot = 3, Hash = 4 };

class Selector {
 public:
  virtual ~Selector() = default;
  virtual const std::string& text() const = 0;
  // Equal when both texts are byte-identical; kinds are not compared. Null is not equal.
  virtual bool equals(const Selector* other) const = 0;
  // The kind of the concrete class. No conversion asks for it: selectors match by their
  // text alone; it lets tests see how a text was classified.
  virtual SelectorKind kind() const { return SelectorKind::None; }
};

// An element name, or any text that is not one of the other kinds ("a:hover", "divp").
class SimpleSelector : public Selector {
 public:
  explicit SimpleSelector(std::string name) : name_(std::move(name)) {}
  const std::string& text() const override { return name_; }
  bool equals(const Selector* other) const override;
  SelectorKind kind() const override { return SelectorKind::Simple; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The text "*".
class WildcardSelector : public SimpleSelector {
 public:
  WildcardSelector() : SimpleSelector("*") {}
  bool equals(const Selector* other) const override;
  SelectorKind kind() const override { return SelectorKind::Wildcard; }
};

// element "." className; the text is the two parts joined again.
class DotSelector : public SimpleSelector {
 public:
  DotSelector(std::string element, std::string className);
  const std::string& text() const override { return fullText_; }
  bool equals(const Selector* other) const override;
  SelectorKind kind() const override { return SelectorKind::Dot; }
  const std::string& className() const { return className_; }

 private:
  std::string className_;
  std::string fullText_;
};

// element "#" id; the text is the two parts joined again.
class HashSelector : public SimpleSelector {
 public:
  HashSelector(std::string element, std::string id);
  const std::string& text() const override { return fullText_; }
  bool equals(const Selector* other) const override;
  SelectorKind kind() const override { return SelectorKind::Hash; }
  const std::string& id() const { return id_; }

 private:
  std::string id_;
  std::string fullText_;
};

// A rule's selector group, in the order written.
using SelectorList = std::vector<std::unique_ptr<Selector>>;

}  // namespace cssfilter
