// The CSS text writer: prints rules piece by piece into a fixed 8000-byte text buffer in
// front of the output, and delivers the buffer after each rule that leaves 6000 bytes or
// more in it, so that the output receives few, large writes and never a part of a rule
// before its end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vocabulary/vocabulary.h"

namespace cssfilter {

inline constexpr std::uint32_t kTextBufferSize = 8000;
// A rule that leaves this many buffered bytes or more is followed by a flush.
inline constexpr std::uint32_t kFlushThreshold = 6000;

// Where the buffered text goes.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // Takes `bytes` bytes of text (1 to kTextBufferSize) in one piece; raises the output's
  // FilterFailure when it cannot.
  virtual void deliver(const char* text, std::uint32_t bytes) = 0;
};

// Writes rules as CSS text:
//   SELECTOR {
//   	name: value;          one line per declaration, each line begun by CR LF TAB
//   }                      the closing brace on a line of its own, the rule ended by CR LF
// Each of these pieces goes into the buffer whole; a piece that does not fit into the space
// left is preceded by a flush, and only a piece longer than the whole buffer (a selector of
// thousands of characters) is delivered in several parts.
class CssWriter {
 public:
  explicit CssWriter(TextOutput& output) : output_(output) {}
  CssWriter(const CssWriter&) = delete;
  CssWriter& operator=(const CssWriter&) = delete;

  // The opening piece of a rule: the selector text followed by " {", given as one text.
  void openRule(std::string_view selectorAndBrace);
  // "\r\n\tNAME: VALUE;", NAME the lower-case name of `property`.
  void declaration(PropertyId property, std::string_view value);
  // The font-family declaration: `face` in apostrophes, with the bytes that could end that
  // string (apostrophe, backslash, every control character) and "<", which could close an
  // HTML style element around the text, written as CSS escapes. Other bytes, those of
  // non-ASCII characters included, are copied.
  void fontFamily(std::string_view face);
  // "\r\n}\r\n", then a flush when kFlushThreshold bytes or more are buffered.
  void closeRule();
  // Delivers the buffered text, if any, and empties the buffer.
  void flush();
  // The bytes waiting for the next flush. No conversion asks; tests see the flush points.
  std::uint32_t bufferedBytes() const { return bufferedBytes_; }

 private:
  // Room for `bytes` bytes at the end of the buffer, flushing first when they do not fit;
  // `bytes` is at most kTextBufferSize.
  char* reserve(std::size_t bytes);
  void append(std::string_view piece);

  TextOutput& output_;
  std::uint32_t bufferedBytes_ = 0;
  std::array<char, kTextBufferSize> buffer_;
};

}  // namespace cssfilter
