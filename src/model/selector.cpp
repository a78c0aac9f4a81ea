// Selectors compare by their text alone, whatever their kind.
#include "model/selector.h"

namespace cssfilter {
namespace {

// The virtual text() supplies the joined form for dot and hash selectors, so SimpleSelector("p.x")
// equals DotSelector("p", "x").
bool sameText(const Selector& self, const Selector* other) {
  return other != nullptr && self.text() == other->text();
}

}  // namespace

bool SimpleSelector::equals(const Selector* other) const { return sameText(*this, other); }
bool WildcardSelector::equals(const Selector* other) const { return sameText(*this, other); }
bool DotSelector::equals(const Selector* other) const { return sameText(*this, other); }
bool HashSelector::equals(const Selector* other) const { return sameText(*this, other); }

DotSelector::DotSelector(std::string element, std::string className)
    : SimpleSelector(std::move(element)), className_(std::move(className)) {
  // Built from name() and className_ because both parameters have already been moved from; an
  // empty element with "x" gives ".x".
  fullText_ = name() + "." + className_;
}

HashSelector::HashSelector(std::string element, std::string id)
    : SimpleSelector(std::move(element)), id_(std::move(id)) {
  // As above, reads the stored parts, not the moved-from parameters.
  fullText_ = name() + "#" + id_;
}

}  // namespace cssfilter
