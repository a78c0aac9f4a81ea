// One CSS declaration of the object form of a style sheet (model/stylesheet.h), which no
// conversion uses: a property and its value text. The import keeps its declarations in
// the flat style sheet (flat::Declaration).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/vocabulary.h"

namespace cssfilter {

class Declaration {
 public:
  Declaration(PropertyId propertyId, std::string value) : propertyId_(propertyId), value_(std::move(value)) {}
  virtual ~Declaration() = default;

  // Same property and byte-identical value. No conversion compares declarations; this and
  // valueIs serve tests.
  virtual bool equals(const Declaration& other) const;
  // The value equals `text`, ASCII letters compared without regard to case.
  virtual bool valueIs(std::string_view text) const;

  PropertyId propertyId() const { return propertyId_; }
  const std::string& value() const { return value_; }
  // Replaces both fields; the text is kept exactly as given.
  void set(PropertyId propertyId, std::string value);

 private:
  PropertyId propertyId_;
  std::string value_;
};

// A declaration of "display". Behaves exactly like Declaration.
class DisplayDecl : public Declaration {
 public:
  using Declaration::Declaration;
  ~DisplayDecl() override = default;
};

// A declaration of "color" or "background-color". Behaves exactly like Declaration.
class ColorDecl : public Declaration {
 public:
  using Declaration::Declaration;
  ~ColorDecl() override = default;
};

// The declarations of a rule being assembled, in the order written.
using DeclarationList = std::vector<std::unique_ptr<Declaration>>;

}  // namespace cssfilter
