// The open-addressing index behind every lookup of a fixed table of names: built at compile
// time, probed linearly, one hash per lookup. The hash reads a text eight bytes at a time
// and takes a seed, chosen per table so that its worst name is found within the bound the
// table states and checks (one slot for a perfect index). The seeds are the first from 0
// up that meet each bound; should a change of a table break its check, the next seeds
// that meet it are found by trying them in turn.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace cssfilter {

// Up to eight bytes of `text` from `at`, the first in the lowest bits, zeros past the end.
constexpr std::uint64_t wordAt(std::string_view text, std::size_t at) {
  const std::size_t bytes = text.size() - at < 8 ? text.size() - at : 8;
  std::uint64_t word = 0;
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    const char* start = text.data() + at;
    if (bytes == 8) {
      std::memcpy(&word, start, 8);  // one load
    } else if (bytes >= 4) {
      // Two loads of four that overlap in the middle: the shared bytes are the same.
      std::uint32_t low, high;
      std::memcpy(&low, start, 4);
      std::memcpy(&high, start + bytes - 4, 4);
      word = low | (std::uint64_t{high} << (8 * (bytes - 4)));
    } else {
      for (std::size_t i = 0; i < bytes; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(start[i])} << (8 * i);
    }
  } else {
    for (std::size_t i = 0; i < bytes; ++i)
      word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
  }
  return word;
}

// The steps of the hash below: its start from the text's size, one word mixed in, its end.
constexpr std::uint64_t hashStart(std::size_t size, std::uint64_t seed) {
  return seed ^ (size * 0x9E3779B97F4A7C15u);
}
constexpr std::uint64_t hashWord(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 31);
}
constexpr std::uint32_t hashEnd(std::uint64_t h) {
  return static_cast<std::uint32_t>((h * 0x94D049BB133111EBu) >> 32);
}

// A hash of `text` a word at a time.
constexpr std::uint32_t hashText(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = hashStart(text.size(), seed);
  for (std::size_t at = 0; at < text.size(); at += 8) h = hashWord(h, wordAt(text, at));
  return hashEnd(h);
}

template <std::size_t Slots>
class HashIndex {
  static_assert(Slots != 0 && (Slots & (Slots - 1)) == 0, "the slot count is a power of two");

 public:
  // Indexes `names`, which must be distinct and fewer than half the slots, hashed with
  // `seed`.
  template <std::size_t N>
  constexpr HashIndex(const std::array<std::string_view, N>& names, std::uint64_t seed) : seed_(seed) {
    static_assert(2 * N <= Slots, "at most half of the slots are used");
    build(names);
  }

  // The position of `text` in the names, or -1.
  template <std::size_t N>
  constexpr int find(const std::array<std::string_view, N>& names, std::string_view text) const {
    for (std::size_t s = hashText(text, seed_) & (Slots - 1);; s = (s + 1) & (Slots - 1)) {
      const int position = slot_[s];
      if (position == 0) return -1;
      if (names[static_cast<std::size_t>(position - 1)] == text) return position - 1;
    }
  }

  // Slots compared by the lookup of the worst present name; a missing name stops at the
  // first empty slot after at most as many plus one.
  constexpr std::size_t longestProbe() const { return longestProbe_; }
  static constexpr std::size_t slots() { return Slots; }

 private:
  template <std::size_t N>
  constexpr void build(const std::array<std::string_view, N>& names) {
    slot_ = {};
    longestProbe_ = 0;
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t probes = 1;
      std::size_t s = hashText(names[i], seed_) & (Slots - 1);
      for (; slot_[s] != 0; s = (s + 1) & (Slots - 1)) ++probes;
      slot_[s] = static_cast<std::int16_t>(i + 1);
      if (probes > longestProbe_) longestProbe_ = probes;
    }
  }

  std::array<std::int16_t, Slots> slot_{};  // 1 + position in the names, 0 for empty
  std::uint64_t seed_ = 0;
  std::size_t longestProbe_ = 0;
};

// A perfect index of N names of at most 8 * Words bytes, each kept as its words: a lookup
// hashes the words of a text, which its caller has already read (and may have folded),
// and compares them with the one name of the slot they hash to, a word at a time. The
// seed must give every name a slot of its own: a seed that does not fails the build.
template <std::size_t N, std::size_t Slots, std::size_t Words>
class PerfectWordIndex {
  static_assert(Slots != 0 && (Slots & (Slots - 1)) == 0, "the slot count is a power of two");
  static_assert(N < 0x7FFF, "a position fits in a slot");

 public:
  using TextWords = std::array<std::uint64_t, Words>;

  constexpr PerfectWordIndex(const std::array<std::string_view, N>& names, std::uint64_t seed) : seed_(seed) {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i].size() > 8 * Words) throw "a name is longer than the index's words";
      Entry& entry = entries_[i];
      entry.size = names[i].size();
      for (std::size_t at = 0; at < entry.size; at += 8) entry.words[at / 8] = wordAt(names[i], at);
      std::int16_t& slot = slot_[hashOf(entry.words, entry.size) & (Slots - 1)];
      if (slot != 0) throw "two names hash to one slot: the index needs another seed";
      slot = static_cast<std::int16_t>(i + 1);
    }
  }

  // The position in the names of the text of `size` bytes whose words are `words` (zero
  // past its end), or -1. `size` must be at most 8 * Words.
  constexpr int find(const TextWords& words, std::size_t size) const {
    const int position = slot_[hashOf(words, size) & (Slots - 1)] - 1;
    if (position < 0) return -1;
    const Entry& entry = entries_[static_cast<std::size_t>(position)];
    bool same = entry.size == size;
    for (std::size_t w = 0; w < Words; ++w) same &= entry.words[w] == words[w];
    return same ? position : -1;
  }
  // The same for `text`, read here.
  constexpr int find(std::string_view text) const {
    if (text.size() > 8 * Words) return -1;
    TextWords words{};
    for (std::size_t at = 0; at < text.size(); at += 8) words[at / 8] = wordAt(text, at);
    return find(words, text.size());
  }
  static constexpr std::size_t slots() { return Slots; }

 private:
  struct Entry {
    TextWords words{};
    std::size_t size = 0;
  };
  // hashText of the text the words hold.
  constexpr std::uint32_t hashOf(const TextWords& words, std::size_t size) const {
    std::uint64_t h = hashStart(size, seed_);
    for (std::size_t at = 0; at < size; at += 8) h = hashWord(h, words[at / 8]);
    return hashEnd(h);
  }

  std::array<std::int16_t, Slots> slot_{};  // 1 + position in the names, 0 for empty
  std::array<Entry, N> entries_{};
  std::uint64_t seed_ = 0;
};

// The longest of `names`.
template <std::size_t N>
constexpr std::size_t longestOf(const std::array<std::string_view, N>& names) {
  std::size_t longest = 0;
  for (std::string_view name : names) longest = name.size() > longest ? name.size() : longest;
  return longest;
}

}  // namespace cssfilter
