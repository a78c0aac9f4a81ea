// Generators of inputs for both directions: CSS text from a grammar of what the reader
// knows, and host documents of both forms with every field varied, malformed shapes
// included. Every decision is drawn from a byte string, so the same generator serves a
// fuzz target (libFuzzer's bytes) and the differential check between two builds (bytes
// from a seeded random source), and a failing input shrinks by shortening its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cssfilter::fuzz {

// Decisions drawn from bytes. Past the end every draw gives its smallest value, which each
// generator takes as the plainest choice (stop, no change, the first option).
class Choices {
 public:
  explicit Choices(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // A number from 0 to n - 1 (0 when n is 0 or 1).
  std::uint32_t below(std::uint32_t n);
  // True about once in n draws.
  bool oneIn(std::uint32_t n) { return n != 0 && below(n) == n - 1; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
  template <typename T, std::size_t N>
  const T& pick(const T (&options)[N]) {
    return options[below(static_cast<std::uint32_t>(N))];
  }
  template <typename T>
  T pick(std::initializer_list<T> options) {
    return options.begin()[below(static_cast<std::uint32_t>(options.size()))];
  }

  // How many bytes the draws so far have read.
  std::size_t used() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// CSS text without its terminating zero: 8-bit text, or UTF-16 of either byte order behind
// its byte-order mark. It may hold zero bytes of its own.
std::string generatedCss(Choices& choices);

// A host document: mostly the export form, sometimes the import form or loose bytes.
std::vector<std::uint8_t> generatedDocument(Choices& choices);

}  // namespace cssfilter::fuzz
