// The style index: its growth, and the change to SipHash.
#include "model/style_index.h"

namespace cssfilter::flat {

void StyleIndex::useKeyedHash() {
  keyedIndex_ = true;
  std::fill(index_.begin(), index_.end(), 0);
  const std::size_t mask = index_.size() - 1;
  // The names in styles_ are distinct, so re-entering them needs no text comparison, and every id
  // stays valid.
  for (StyleId id = 0; id < styles_.size(); ++id) {
    const std::uint32_t textHash = hash(styles_[id].name);
    std::size_t s = textHash & mask;
    while (index_[s] != 0) s = (s + 1) & mask;
    index_[s] = style_index_detail::entryOf(textHash, id);
  }
}

// With 32 styles in 64 slots, intern's next call (2 * 33 > 64) doubles them to 128 before probing,
// so empty slots remain to end each probe.
void StyleIndex::grow() {
  ArenaVector<std::uint64_t> grown(index_.empty() ? 64 : 2 * index_.size(), 0, index_.get_allocator());
  rehashInto(index_, grown);
  index_ = std::move(grown);
}

}  // namespace cssfilter::flat
