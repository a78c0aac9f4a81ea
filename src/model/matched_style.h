// The merged declarations for one style name: for every property declared by a matching
// rule, the value of the last such declaration in document order.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "model/declaration.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter {

class MatchedStyle {
 public:
  explicit MatchedStyle(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::map<PropertyId, std::string>& properties() const { return properties_; }
  bool empty() const { return properties_.empty(); }
  void set(PropertyId id, const std::string& value) { properties_[id] = value; }

  // No conversion uses the two below; the import reads its merged values through its own
  // per-record table. The text stored for `id`, or the empty text.
  std::string valueOf(PropertyId id) const;
  // A new plain Declaration the caller owns: the stored text for `id`, or property 0 with
  // the empty text when `id` is not declared.
  std::unique_ptr<Declaration> declarationFor(PropertyId id) const;

 private:
  std::string name_;
  std::map<PropertyId, std::string> properties_;
};

}  // namespace cssfilter
