// The written names: one array of units, one index.
#include "import/written_names.h"

#include <limits>

#include "format/filter_failure.h"

namespace cssfilter {

bool WrittenNames::add(std::u16string_view name, std::uint32_t hash) {
  // At most half full, so that a lookup ends at an empty slot after a few.
  if (2 * (ends_.size() + 1) > index_.size())
    index_ = rehashedIndex(index_, index_.empty() ? 64 : 2 * index_.size());
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = hash & mask;
  for (; index_[slot] != 0; slot = (slot + 1) & mask) {
    const std::uint64_t entry = index_[slot];
    if (entry >> 32 == hash && nameAt(static_cast<std::uint32_t>(entry) - 1) == name) return false;
  }
  if (name.size() > std::numeric_limits<std::uint32_t>::max() - units_.size()) failWith(FILTER_OUT_OF_MEMORY);
  units_.append(name);
  ends_.push_back(static_cast<std::uint32_t>(units_.size()));
  index_[slot] = std::uint64_t{hash} << 32 | ends_.size();
  return true;
}

void WrittenNames::clear() noexcept {
  units_ = std::u16string();
  ends_ = std::vector<std::uint32_t>();
  index_ = std::vector<std::uint64_t>();
}

std::u16string_view WrittenNames::nameAt(std::uint32_t index) const {
  const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::u16string_view(units_).substr(begin, ends_[index] - begin);
}

}  // namespace cssfilter
