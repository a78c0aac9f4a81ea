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
  // Adds `name`, compared unit for unit; false, with nothing added, when it is there
  // already. Throws FilterFailure with code 3 past 2^32 units in all, which no import
  // reaches: each name is also in the document, whose block holds less than 4 GiB.
  bool add(std::u16string_view name);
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
