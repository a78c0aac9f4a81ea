// The hash of the tables keyed by text from the caller (the written style names, and the
// style index once its fast hash lets texts pile up): SipHash-1-3 under a key that no
// input can know, so that no text can be chosen to collide with another. A hash with
// fixed constants can be steered: one with an invertible step per word let a few
// megabytes of chosen 16-byte selectors keep an import busy for minutes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cssfilter {

struct HashKey {
  std::uint64_t first = 0, second = 0;
};

// A key for the tables of one call: derived from a secret drawn once per load of the
// library (from std::random_device where the system gives one, mixed with addresses the
// loader placed at random and the clock), and the number of keys handed out before, so
// that no two calls share a key. Thread-safe.
HashKey freshHashKey();

namespace keyed_hash_detail {

struct State {
  std::uint64_t v0, v1, v2, v3;
  constexpr void round() {
    v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
    v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
  }
};

// Eight bytes from `at`, the first in the lowest bits (one load where that is the
// machine's byte order).
inline std::uint64_t littleEndianWord(const unsigned char* at) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word |= std::uint64_t{at[i]} << (8 * i);
  return word;
}

}  // namespace keyed_hash_detail

// SipHash with `CompressionRounds` rounds per eight bytes and `FinalRounds` at the end;
// the tables use 1 and 3 (keyedHash), the tests also check 2 and 4, the published form.
template <int CompressionRounds, int FinalRounds>
std::uint64_t sipHash(const HashKey& key, const void* data, std::size_t length) {
  keyed_hash_detail::State s{key.first ^ 0x736F6D6570736575u, key.second ^ 0x646F72616E646F6Du,
                             key.first ^ 0x6C7967656E657261u, key.second ^ 0x7465646279746573u};
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::size_t whole = length - length % 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    const std::uint64_t word = keyed_hash_detail::littleEndianWord(bytes + at);
    s.v3 ^= word;
    for (int r = 0; r < CompressionRounds; ++r) s.round();
    s.v0 ^= word;
  }
  std::uint64_t last = static_cast<std::uint64_t>(length) << 56;
  for (std::size_t i = whole; i < length; ++i) last |= std::uint64_t{bytes[i]} << (8 * (i - whole));
  s.v3 ^= last;
  for (int r = 0; r < CompressionRounds; ++r) s.round();
  s.v0 ^= last;
  s.v2 ^= 0xFF;
  for (int r = 0; r < FinalRounds; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

inline std::uint64_t keyedHash(const HashKey& key, std::string_view text) {
  return sipHash<1, 3>(key, text.data(), text.size());
}

// The indexes over such text keep one 64-bit entry a slot: the 32-bit hash in the high
// half, a non-zero number in the low half, 0 for an empty slot. They are probed linearly
// from the slot of the hash's low bits and kept at most half full.
//
// The entries of `index` placed into `slots` slots (a power of two, more than twice the
// entries), which are backed by large pages where the system has them, so that lookups at
// random slots of a large index miss less in the address translation.
std::vector<std::uint64_t> rehashedIndex(const std::vector<std::uint64_t>& index, std::size_t slots);
// The same into `slots`, all zero, for an index whose storage its owner provides.
void rehashInto(std::span<const std::uint64_t> index, std::span<std::uint64_t> slots);

}  // namespace cssfilter
