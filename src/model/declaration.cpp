// Declarations: comparison of property and value.
#include "model/declaration.h"

#include "vocabulary/char_class.h"

namespace cssfilter {

// Compares declarations byte for byte, or a value against a text with ASCII case folded, and
// replaces both fields together.
bool Declaration::equals(const Declaration& other) const {
  return propertyId_ == other.propertyId_ && value_ == other.value_;
}

bool Declaration::valueIs(std::string_view text) const {
  // Folding works character by character, so texts of different lengths cannot match.
  if (text.size() != value_.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (foldAscii(text[i]) != foldAscii(value_[i])) return false;
  return true;
}

void Declaration::set(PropertyId propertyId, std::string value) {
  propertyId_ = propertyId;
  value_ = std::move(value);
}

}  // namespace cssfilter
