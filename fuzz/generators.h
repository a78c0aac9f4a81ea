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

// Where more bytes come from once a Choices made over a source has read all it holds.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint8_t next() = 0;
};

// Decisions drawn from bytes. Past the end every draw gives its smallest value, which each
// generator takes as the plainest choice (stop, no change, the first option), unless the
// Choices draws from a source: then it takes the next bytes from the source and remembers
// them, so that the same bytes given back later make the same input.
class Choices {
 public:
  explicit Choices(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  Choices(ByteSource& source, std::vector<std::uint8_t>& drawn) : source_(&source), drawn_(&drawn) {}
  Choices(Choices&&) = default;
  Choices(const Choices&) = delete;
  Choices& operator=(const Choices&) = delete;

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

  // The next `bytes` bytes as decisions of their own: whatever one part of an input draws
  // stays inside its block, so that taking a block out of the bytes takes out that part
  // and leaves the others as they were.
  Choices block(std::size_t bytes);

  // How many bytes the draws so far have read, blocks included.
  std::size_t used() const { return at_; }

 private:
  std::uint8_t nextByte();

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  ByteSource* source_ = nullptr;
  std::vector<std::uint8_t>* drawn_ = nullptr;
  std::vector<std::uint8_t> own_;  // the bytes of a block taken from a source
};

// The bytes an input is made from: a head of a fixed length, then one block per statement
// of a sheet or per style record of a document, until a block says there are no more.
inline constexpr std::size_t kCssHeadBytes = 16, kStatementBytes = 512;
inline constexpr std::size_t kDocumentHeadBytes = 256, kRecordBytes = 256;

// CSS text without its terminating zero: 8-bit text, or UTF-16 of either byte order behind
// its byte-order mark. It may hold zero bytes of its own.
std::string generatedCss(Choices& choices);

// A host document: mostly the export form, sometimes the import form or loose bytes.
std::vector<std::uint8_t> generatedDocument(Choices& choices);

}  // namespace cssfilter::fuzz
