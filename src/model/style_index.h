// The styles of a flat style sheet: every distinct selector text, numbered densely in
// order of first appearance, found again by an open-addressing index of their hashes, both
// in the call's arena. Selector texts come from the caller, so the index starts with a
// fast hash and changes to SipHash-1-3 under a key of its own (model/keyed_hash.h) once its
// lookups visit too many slots: texts chosen to share fast hashes cannot make the lookups
// grow with their number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "model/import_arena.h"
#include "model/keyed_hash.h"
#include "vocabulary/hash_index.h"

namespace cssfilter::flat {

// A distinct selector text, numbered 0, 1, 2 ... in order of first appearance.
using StyleId = std::uint32_t;

class StyleIndex {
 public:
  // What the style sheet keeps of a style besides its name: the assembly's bookkeeping and,
  // after its finish, where the style's rules are listed.
  struct Style {
    std::string_view name;
    std::uint32_t firstRule = 0, ruleCount = 0;  // in styleRules_, after finish()
    std::uint32_t listedBy = 0;                  // the last rule begun that lists it
    std::uint32_t lastRule = 0;                  // 1 + the position of the last rule kept that lists it
  };

  explicit StyleIndex(ImportArena& memory)
      : styles_(ArenaAllocator<Style>(memory)), index_(ArenaAllocator<std::uint64_t>(memory)) {}

  // The slots of an index for `styles` styles: a power of two, at least 64, and no more
  // than take `limitBytes` at half load.
  static std::size_t slotsFor(std::size_t styles, std::size_t limitBytes) {
    std::size_t slots = 64;
    while (slots < styles && 2 * slots * sizeof(std::uint64_t) <= limitBytes) slots *= 2;
    return slots;
  }
  // Room for `styles` styles, and an index of `slots` slots (slotsFor).
  void reserve(std::size_t styles, std::size_t slots) {
    styles_.reserve(styles);
    index_.assign(slots, 0);
  }

  // The hash of `text` the index uses now; it changes when the index takes SipHash.
  std::uint32_t hash(std::string_view text) const;
  // Fetches the slot where a lookup of `hash` starts, ahead of the lookup.
  void prefetch(std::uint32_t hash) const {
#if defined(__GNUC__)
    if (!index_.empty()) __builtin_prefetch(&index_[hash & (index_.size() - 1)]);
#else
    static_cast<void>(hash);
#endif
  }
  // The style of `name`, whose hash() is `hash`, added when there is none. Sets `rehashed`
  // when the index took SipHash during the call: every hash taken before is stale.
  StyleId intern(std::string_view name, std::uint32_t hash, bool& rehashed);

  std::size_t size() const { return styles_.size(); }
  Style& operator[](StyleId id) { return styles_[id]; }
  const Style& operator[](StyleId id) const { return styles_[id]; }
  std::span<Style> styles() { return styles_; }

 private:
  // Hashes every text of the index with SipHash from now on.
  void useKeyedHash();
  void grow();

  ArenaVector<Style> styles_;
  // Open addressing: hash and 1 + style id, 0 for empty.
  ArenaVector<std::uint64_t> index_;
  const HashKey key_ = freshHashKey();
  // The budget of the fast hash: the slots its lookups may visit, on average and in all
  // beyond that, before the index takes SipHash, which would make the import of the
  // corpus's sheets four percent more instructions. Their lookups visit 1.3 slots on
  // average (1.5 in the worst sheet), those of four million distinct names 1.7.
  static constexpr std::uint64_t kSlotsPerLookup = 4, kSlotsSpare = 4096;
  bool keyedIndex_ = false;
  std::uint64_t slotsVisited_ = 0, lookups_ = 0;
};

// ---- Inline: every selector of a style sheet is looked up ----------------------------------

namespace style_index_detail {
// A fast hash of a selector text, eight bytes at a time from `seed`. Its steps can be
// inverted and some differences pass through them whatever the seed, so texts can be
// made to share a hash; the index's budget of slots (below) stops it from mattering.
inline std::uint32_t fastHash(std::uint64_t seed, std::string_view text) {
  std::uint64_t h = seed ^ text.size();
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
  }
  if (at < text.size()) {
    // The last few bytes without a call: wordAt reads them in at most two loads.
    h = (h ^ wordAt(text, at)) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
  }
  h *= 0xC4CEB9FE1A85EC53u;
  return static_cast<std::uint32_t>(h >> 32);
}

// An index entry holds the style's hash in its high half and 1 + its id in the low half;
// 0 is an empty slot. Hashes are compared in the entry, so a probe reads a style only when
// its hash matches.
constexpr std::uint64_t entryOf(std::uint32_t hash, StyleId id) {
  return (std::uint64_t{hash} << 32) | (std::uint64_t{id} + 1);
}
constexpr std::uint32_t hashOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }
constexpr StyleId idOf(std::uint64_t entry) { return static_cast<StyleId>(entry) - 1; }

}  // namespace style_index_detail

inline std::uint32_t StyleIndex::hash(std::string_view text) const {
  return keyedIndex_ ? static_cast<std::uint32_t>(keyedHash(key_, text))
                     : style_index_detail::fastHash(key_.first, text);
}

inline StyleId StyleIndex::intern(std::string_view name, std::uint32_t hash, bool& rehashed) {
  if (2 * (styles_.size() + 1) > index_.size()) grow();
  const std::size_t mask = index_.size() - 1;
  std::size_t s = hash & mask;
  std::uint64_t visited = 1;
  for (; index_[s] != 0; s = (s + 1) & mask, ++visited) {
    const std::uint64_t entry = index_[s];
    if (style_index_detail::hashOf(entry) == hash && styles_[style_index_detail::idOf(entry)].name == name)
      break;
  }
  StyleId id;
  if (index_[s] != 0) {
    id = style_index_detail::idOf(index_[s]);
  } else {
    id = static_cast<StyleId>(styles_.size());
    // Doubling from 64, as the style sheet's arrays grow.
    if (styles_.size() == styles_.capacity())
      styles_.reserve(std::max<std::size_t>(64, 2 * styles_.capacity()));
    styles_.push_back(Style{name});
    index_[s] = style_index_detail::entryOf(hash, id);
  }
  // At most half full under a hash that spreads the texts, a lookup visits about two
  // slots on average; many more say that the texts share hashes, by chance or by choice,
  // and from then on they are hashed with SipHash under the key. The slots visited before
  // stay within a few times the lookups.
  slotsVisited_ += visited;
  ++lookups_;
  if (!keyedIndex_ && slotsVisited_ > kSlotsPerLookup * lookups_ + kSlotsSpare) {
    useKeyedHash();
    rehashed = true;
  }
  return id;
}

}  // namespace cssfilter::flat
