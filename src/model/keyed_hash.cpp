// The key source of the keyed hash (one secret per load of the library, one key per
// call), and the growth of the indexes that use it.
#include "model/keyed_hash.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>

#include "platform/large_pages.h"

namespace cssfilter {
namespace {

// Drawn on the first call. std::random_device reads the system's generator (on Linux the
// processor's or the kernel's, with MinGW rand_s, that is RtlGenRandom); should it be
// missing or fail, the addresses of this library's data, of the stack and of a fresh heap
// block, which the loader and the allocator place at random, and the clock still make a
// key the text cannot know. All of them are hashed together under a fixed key.
HashKey secretOfThisLoad() {
  std::array<std::uint64_t, 8> seeds{};
  try {
    std::random_device device;
    for (std::size_t i = 0; i < 4; ++i) seeds[i] = std::uint64_t{device()} << 32 | device();
  } catch (...) {
    // No generator: the other sources alone.
  }
  static const char placed = 0;
  const char onStack = 0;
  const auto onHeap = std::make_unique<char>();
  seeds[4] = reinterpret_cast<std::uintptr_t>(&placed);
  seeds[5] = reinterpret_cast<std::uintptr_t>(&onStack);
  seeds[6] = reinterpret_cast<std::uintptr_t>(onHeap.get());
  seeds[7] = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const HashKey mixing{0x0706050403020100u, 0x0F0E0D0C0B0A0908u};
  const std::uint64_t first = sipHash<2, 4>(mixing, seeds.data(), sizeof seeds);
  seeds[0] ^= first;
  return {first, sipHash<2, 4>(mixing, seeds.data(), sizeof seeds)};
}

}  // namespace

std::vector<std::uint64_t> rehashedIndex(const std::vector<std::uint64_t>& index, std::size_t slots) {
  std::vector<std::uint64_t> grown;
  grown.reserve(slots);
  platform::adviseLargePages(grown.data(), slots * sizeof(std::uint64_t));
  grown.assign(slots, 0);
  rehashInto(index, grown);
  return grown;
}

void rehashInto(std::span<const std::uint64_t> index, std::span<std::uint64_t> slots) {
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t entry : index) {
    if (entry == 0) continue;
    std::size_t slot = (entry >> 32) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = entry;
  }
}

HashKey freshHashKey() {
  static const HashKey secret = secretOfThisLoad();
  static std::atomic<std::uint64_t> keysHandedOut{0};
  const std::uint64_t count = keysHandedOut.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t first[2] = {count, 0}, second[2] = {count, 1};
  return {sipHash<2, 4>(secret, first, sizeof first), sipHash<2, 4>(secret, second, sizeof second)};
}

}  // namespace cssfilter
