// Selector texts made to share one hash of the style index's fast hash, for the tests of
// the index and of the style sheet over it.
#pragma once

#include <string>
#include <vector>

namespace cssfilter::testing {

// 256 texts of 128 bytes that share one fast hash whatever its seed: flipping the top bit
// of a word's last byte, and of the next word's fourth and last bytes, leaves the hash's
// state after the two words as it was.
inline std::vector<std::string> namesOfOneFastHash() {
  std::vector<std::string> names;
  for (unsigned variant = 0; variant < 256; ++variant) {
    std::string name(128, 'n');
    for (unsigned pair = 0; pair < 8; ++pair) {
      if ((variant >> pair & 1) == 0) continue;
      name[16 * pair + 7] = static_cast<char>(name[16 * pair + 7] ^ 0x80);
      name[16 * pair + 11] = static_cast<char>(name[16 * pair + 11] ^ 0x80);
      name[16 * pair + 15] = static_cast<char>(name[16 * pair + 15] ^ 0x80);
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace cssfilter::testing
