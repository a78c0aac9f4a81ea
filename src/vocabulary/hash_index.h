// The open-addressing index behind every lookup of a fixed table of names: built at compile
// time, probed linearly, one hash per lookup. The probe count of its worst key is computed
// when it is built, so each table states and checks its bound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cssfilter {

// FNV-1a over the bytes of `text`.
constexpr std::uint32_t hashText(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

template <std::size_t Slots>
class HashIndex {
  static_assert(Slots != 0 && (Slots & (Slots - 1)) == 0, "the slot count is a power of two");

 public:
  // Indexes `names`, which must be distinct and fewer than half the slots.
  template <std::size_t N>
  constexpr explicit HashIndex(const std::array<std::string_view, N>& names) {
    static_assert(2 * N <= Slots, "at most half of the slots are used");
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t probes = 1;
      std::size_t s = hashText(names[i]) & (Slots - 1);
      for (; slot_[s] != 0; s = (s + 1) & (Slots - 1)) ++probes;
      slot_[s] = static_cast<std::int16_t>(i + 1);
      if (probes > longestProbe_) longestProbe_ = probes;
    }
  }

  // The position of `text` in the names, or -1.
  template <std::size_t N>
  constexpr int find(const std::array<std::string_view, N>& names, std::string_view text) const {
    for (std::size_t s = hashText(text) & (Slots - 1);; s = (s + 1) & (Slots - 1)) {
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
  std::array<std::int16_t, Slots> slot_{};  // 1 + position in the names, 0 for empty
  std::size_t longestProbe_ = 0;
};

// The longest of `names`.
template <std::size_t N>
constexpr std::size_t longestOf(const std::array<std::string_view, N>& names) {
  std::size_t longest = 0;
  for (std::string_view name : names) longest = name.size() > longest ? name.size() : longest;
  return longest;
}

}  // namespace cssfilter
