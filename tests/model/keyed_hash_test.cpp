// The keyed hash against published SipHash values, and the keys it is given.
#include "model/keyed_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

namespace cssfilter {
namespace {

// The published test key 00 01 ... 0F and messages 00 01 ... (length - 1).
const HashKey kTestKey{0x0706050403020100u, 0x0F0E0D0C0B0A0908u};

std::array<unsigned char, 64> testMessage() {
  std::array<unsigned char, 64> message{};
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i);
  return message;
}

struct Vector {
  std::size_t length;
  std::uint64_t hash;
};

TEST(KeyedHash, MatchesTheReferenceValues) {
  // Lengths on both sides of each whole word, so that the tail and the word loop both count.
  const Vector kSipHash13[] = {{0, 0xABAC0158050FC4DCu},  {7, 0xD3927D989BB11140u},
                               {8, 0x369095118D299A8Eu},  {15, 0xD320D86D2A519956u},
                               {16, 0xCC4FDD1A7D908B66u}, {63, 0x9D199062B7BBB3A8u}};
  const Vector kSipHash24[] = {{0, 0x726FDB47DD0E0E31u}, {15, 0xA129CA6149BE45E5u}};
  const auto message = testMessage();
  for (const Vector& v : kSipHash13) {
    SCOPED_TRACE(v.length);
    EXPECT_EQ((sipHash<1, 3>(kTestKey, message.data(), v.length)), v.hash);
    const std::string_view text(reinterpret_cast<const char*>(message.data()), v.length);
    EXPECT_EQ(keyedHash(kTestKey, text), v.hash);
  }
  for (const Vector& v : kSipHash24) {
    SCOPED_TRACE(v.length);
    EXPECT_EQ((sipHash<2, 4>(kTestKey, message.data(), v.length)), v.hash);
  }
}

TEST(KeyedHash, EveryCallGetsAKeyOfItsOwn) {
  std::set<std::pair<std::uint64_t, std::uint64_t>> keys;
  for (int i = 0; i < 100; ++i) {
    const HashKey key = freshHashKey();
    keys.emplace(key.first, key.second);
  }
  EXPECT_EQ(keys.size(), 100u);
}

}  // namespace
}  // namespace cssfilter
