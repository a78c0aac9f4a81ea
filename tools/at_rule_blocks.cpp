// Finding at-rule blocks in 8-bit text or in UTF-16 units of either byte order.
#include "at_rule_blocks.h"

#include <cstdint>

namespace cssfilter::tool {
namespace {

// The text as code units: bytes, or 16-bit units after a byte-order mark.
class Units {
 public:
  explicit Units(const std::vector<unsigned char>& bytes) : bytes_(bytes) {
    if (bytes.size() >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
      width_ = 2;
      bigEndian_ = bytes[0] == 0xFE;
      first_ = 1;
    }
    count_ = bytes.size() / width_;
  }
  std::size_t size() const { return count_; }
  std::size_t first() const { return first_; }
  std::size_t width() const { return width_; }
  std::uint32_t operator[](std::size_t i) const {
    if (width_ == 1) return bytes_[i];
    const std::uint32_t a = bytes_[2 * i], b = bytes_[2 * i + 1];
    return bigEndian_ ? (a << 8 | b) : (b << 8 | a);
  }

 private:
  const std::vector<unsigned char>& bytes_;
  std::size_t width_ = 1, first_ = 0, count_ = 0;
  bool bigEndian_ = false;
};

// Past the comment or string that starts at `i`, or `i` itself when none does.
std::size_t skipCommentOrString(const Units& text, std::size_t i) {
  const std::uint32_t c = text[i];
  if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
    for (std::size_t j = i + 2; j + 1 < text.size(); ++j)
      if (text[j] == '*' && text[j + 1] == '/') return j + 2;
    return text.size();
  }
  if (c == '"' || c == '\'') {
    for (std::size_t j = i + 1; j < text.size(); ++j) {
      if (text[j] == '\\')
        ++j;
      else if (text[j] == c || text[j] == '\n')
        return j + 1;
    }
    return text.size();
  }
  return i;
}

// Past the '}' that closes the block opened at `open`, or the end.
std::size_t pastBlock(const Units& text, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < text.size();) {
    if (const std::size_t next = skipCommentOrString(text, i); next != i) {
      i = next;
      continue;
    }
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i + 1;
    ++i;
  }
  return text.size();
}

// The first '{' or ';' from `i` outside comments and strings, or the end.
std::size_t preludeEnd(const Units& text, std::size_t i) {
  while (i < text.size()) {
    if (const std::size_t next = skipCommentOrString(text, i); next != i) {
      i = next;
      continue;
    }
    if (text[i] == '{' || text[i] == ';') return i;
    ++i;
  }
  return i;
}

}  // namespace

BlocksRemoved withoutAtRuleBlocks(const std::vector<unsigned char>& file) {
  const Units text(file);
  BlocksRemoved result;
  const std::size_t width = text.width();
  std::size_t kept = 0;  // units copied so far
  std::size_t i = text.first();
  const auto copyUpTo = [&](std::size_t end) {
    result.text.insert(result.text.end(), file.begin() + static_cast<std::ptrdiff_t>(kept * width),
                       file.begin() + static_cast<std::ptrdiff_t>(end * width));
    kept = end;
  };
  while (i < text.size()) {
    if (const std::size_t next = skipCommentOrString(text, i); next != i) {
      i = next;
      continue;
    }
    const std::uint32_t c = text[i];
    if (c != '@' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '}' && c != ';') {
      // A rule: its selectors and its block stay.
      const std::size_t end = preludeEnd(text, i);
      i = end < text.size() && text[end] == '{' ? pastBlock(text, end) : end + 1;
      continue;
    }
    if (c != '@') {
      ++i;
      continue;
    }
    const std::size_t end = preludeEnd(text, i);
    if (end >= text.size() || text[end] == ';') {
      i = end + 1;
      continue;
    }
    copyUpTo(i);
    kept = pastBlock(text, end);
    const unsigned char space[2] = {' ', 0};
    if (width == 1) {
      result.text.push_back(' ');
    } else if (file[0] == 0xFE) {  // big-endian
      result.text.push_back(space[1]);
      result.text.push_back(space[0]);
    } else {
      result.text.push_back(space[0]);
      result.text.push_back(space[1]);
    }
    ++result.blocks;
    i = kept;
  }
  copyUpTo(text.size());
  // An odd byte after the last 16-bit unit stays.
  result.text.insert(result.text.end(), file.begin() + static_cast<std::ptrdiff_t>(text.size() * width),
                     file.end());
  return result;
}

}  // namespace cssfilter::tool
