// The indexes behind the fixed tables' lookups: the words a text is hashed by, read with
// loads at run time and byte by byte at compile time, and lookups of present and missing
// names, names that share their first eight bytes included.
#include "vocabulary/hash_index.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cssfilter {
namespace {

struct WordCase {
  std::string_view text;
  std::size_t at;
  std::uint64_t word;
};

// The first byte in the lowest bits, zeros past the end; every length from one load of
// eight to the overlapping loads of four and the bytes one at a time.
constexpr WordCase kWords[] = {
    {"", 0, 0},
    {"a", 0, 0x61},
    {"abc", 0, 0x636261},
    {"abcd", 0, 0x64636261},
    {"abcde", 0, 0x6564636261},
    {"abcdefg", 0, 0x67666564636261},
    {"abcdefgh", 0, 0x6867666564636261},
    {"abcdefghij", 0, 0x6867666564636261},
    {"abcdefghij", 8, 0x6A69},
    {"abcdefghijklm", 8, 0x6D6C6B6A69},
    {"\xFF\x80", 0, 0x80FF},
};

constexpr bool wordsAtCompileTime() {
  for (const WordCase& c : kWords)
    if (wordAt(c.text, c.at) != c.word) return false;
  return true;
}
static_assert(wordsAtCompileTime());

// The tables are indexed at compile time and looked up at run time: both hashes must agree.
constexpr auto kCompileTimeHashes = [] {
  std::array<std::uint32_t, std::size(kWords)> hashes{};
  for (std::size_t i = 0; i < hashes.size(); ++i) hashes[i] = hashText(kWords[i].text, 7);
  return hashes;
}();

TEST(HashIndex, WordsAndHashesAtRunTimeAreThoseOfCompileTime) {
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    const WordCase& c = kWords[i];
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.at));
    // A copy, so that the loads read a buffer of exactly the text's size.
    const std::string text(c.text);
    EXPECT_EQ(wordAt(text, c.at), c.word);
    EXPECT_EQ(hashText(text, 7), kCompileTimeHashes[i]);
  }
}

constexpr std::array<std::string_view, 6> kNames = {"a", "abcdefgh", "abcdefgh1", "abcdefgh2", "", "z"};

TEST(HashIndex, FindsEachNameAndNothingElse) {
  constexpr HashIndex<16> index(kNames, 0);
  static_assert(index.find(kNames, "abcdefgh2") == 3);
  for (std::size_t i = 0; i < kNames.size(); ++i)
    EXPECT_EQ(index.find(kNames, kNames[i]), static_cast<int>(i));
  const std::string_view missingNames[] = {"b",          "abcdefgh3", "abcdefg",
                                           "abcdefgh12", "A",         std::string_view("a\0", 2)};
  for (std::string_view missing : missingNames) EXPECT_EQ(index.find(kNames, missing), -1) << missing;
  EXPECT_GE(index.longestProbe(), 1u);
  EXPECT_LE(index.longestProbe(), kNames.size());
}

// The perfect index of the same names, two words each: a lookup by text and one by words
// already read agree, and a text that differs from the name of its slot in a later word,
// in its size alone or by its length beyond the words is found missing.
TEST(PerfectWordIndex, FindsEachNameAndNothingElse) {
  constexpr PerfectWordIndex<kNames.size(), 16, 2> index(kNames, 1);
  static_assert(index.find("abcdefgh2") == 3);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(std::string(kNames[i]));
    const std::string text(kNames[i]);
    EXPECT_EQ(index.find(text), static_cast<int>(i));
    std::array<std::uint64_t, 2> words{wordAt(text, 0), text.size() > 8 ? wordAt(text, 8) : 0};
    EXPECT_EQ(index.find(words, text.size()), static_cast<int>(i));
  }
  const std::string_view missingNames[] = {"b",
                                           "abcdefgh3",
                                           "abcdefg",
                                           "abcdefgh12",
                                           "A",
                                           std::string_view("a\0", 2),
                                           std::string_view("\0", 1),
                                           "abcdefgh1abcdefgh1"};
  for (std::string_view missing : missingNames) EXPECT_EQ(index.find(missing), -1) << missing;
}

static_assert(longestOf(kNames) == 9);
static_assert(longestOf(std::array<std::string_view, 1>{""}) == 0);

}  // namespace
}  // namespace cssfilter
