// Value access on the merged declarations of one style.
#include "model/matched_style.h"

namespace cssfilter {

std::string MatchedStyle::valueOf(PropertyId id) const {
  const auto found = properties_.find(id);
  return found == properties_.end() ? std::string() : found->second;
}

std::unique_ptr<Declaration> MatchedStyle::declarationFor(PropertyId id) const {
  const auto found = properties_.find(id);
  if (found == properties_.end()) return std::make_unique<Declaration>(property::kNone, std::string());
  return std::make_unique<Declaration>(id, found->second);
}

}  // namespace cssfilter
