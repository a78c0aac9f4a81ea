// The set of UTF-16 names the import has written records for, among those that distinct
// texts can share. Kept flat: the names one after another in one array and an open-
// addressing index over them, hashed with a key of the import's own, so that no name is
// allocated on its own and no choice of names makes a lookup slow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/keyed_hash.h"

namespace cssfilter {

class WrittenNames {
 public:
  // The hash under which `name` is looked up; the same for the same units.
  std::uint32_t hashOf(std::u16string_view name) const {
    return static_cast<std::uint32_t>(sipHash<1, 3>(key_, name.data(), name.size() * sizeof(char16_t)));
  }
  // Starts fetching the index slot where a lookup of `hash` begins, for an add() a little later.
  void prefetch(std::uint32_t hash) const {
#if defined(__GNUC__)
    if (!index_.empty()) __builtin_prefetch(&index_[hash & (index_.size() - 1)]);
#endif
  }
  // Adds `name`, whose hashOf is `hash`, compared unit for unit; false, with nothing added,
  // when it is there already. Throws FilterFailure with code 3 past 2^32 units in all,
  // which no import reaches: each name is also in the document, whose block holds less
  // than 4 GiB.
  bool add(std::u16string_view name, std::uint32_t hash);
  // Forgets every name and frees the room. Never throws.
  void clear() noexcept;

 private:
  std::u16string_view nameAt(std::uint32_t index) const;

  HashKey key_ = freshHashKey();
  std::u16string units_;              // every name, one after another
  std::vector<std::uint32_t> ends_;   // the end of each name in units_
  std::vector<std::uint64_t> index_;  // hash and 1 + position in ends_; 0 for an empty slot
};

}  // namespace cssfilter
