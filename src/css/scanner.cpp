// The scanner: source text into selector texts and block texts.
#include "css/scanner.h"

#include <cassert>
#include <cstring>

#include "vocabulary/char_class.h"

namespace cssfilter {
namespace {

// Bytes that end a run of plainly collected characters: those that end the unit, those
// that may start a comment or a marker, and those that are not collected. Everything else
// is copied a run at a time.
struct StopTable {
  bool stop[256] = {};
  constexpr explicit StopTable(bool selector) {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      stop[b] = isControl(c) || c == '/' || c == '<' || c == '-' || (selector ? isWhiteSpace(c) : false);
    }
    stop[static_cast<unsigned char>(selector ? '{' : '}')] = true;
    if (selector) {
      stop[static_cast<unsigned char>(';')] = true;
      stop[static_cast<unsigned char>('@')] = true;
    }
  }
  constexpr bool operator[](char c) const { return stop[static_cast<unsigned char>(c)]; }
};

constexpr StopTable kSelectorStops(true);
constexpr StopTable kBlockStops(false);

}  // namespace

bool StylesheetReader::load(const char* text) {
  owned_.assign(text == nullptr ? "" : text);
  return attach(owned_);
}

bool StylesheetReader::attach(std::string& text) {
  data_ = text.data();
  size_ = std::strlen(data_);  // a std::string always ends in a zero byte
  cursor_ = unitStart_ = unitEnd_ = 0;
  return size_ != 0;
}

void StylesheetReader::collect(std::size_t n) {
  if (n == 0) return;
  if (unitEnd_ != cursor_) std::memmove(data_ + unitEnd_, data_ + cursor_, n);
  unitEnd_ += n;
  cursor_ += n;
}

void StylesheetReader::skipComments() {
  const std::string_view text(data_, size_);
  const std::size_t size = size_;
  if (cursor_ + 1 < size && text[cursor_] == '/' && text[cursor_ + 1] == '*') {
    // The closing "*/" must begin after the opening "/*": "/*/" does not close itself.
    const std::size_t close = text.find("*/", cursor_ + 2);
    cursor_ = close == std::string_view::npos ? size : close + 2;
  }
  if (size - cursor_ >= 5) {
    // substr never reaches past the end, so a marker cut short by the end does not match.
    if (text.substr(cursor_, 4) == "<!--") cursor_ += 4;
    if (text.substr(cursor_, 3) == "-->") cursor_ += 3;
  }
}

bool StylesheetReader::skipCommentAtCursor() {
  // Only these three characters can start a comment or a marker.
  const char c = data_[cursor_];
  if (c != '/' && c != '<' && c != '-') return false;
  const std::size_t before = cursor_;
  skipComments();
  return cursor_ != before;
}

void StylesheetReader::scanStep() {
  // A block text is read only from SelectorRead or AtRule; the caller moves BlockRead back
  // to Start before the next step.
  assert(state_ != ParserState::BlockRead);
  while (!atEnd() && isWhiteSpace(data_[cursor_])) ++cursor_;
  clearUnit();
  while (!atEnd()) {
    skipComments();
    if (atEnd()) return;  // only comments or markers remained: the state stays
    if (state_ == ParserState::Start) {
      if (scanSelectorText()) return;
    } else {
      scanBlockText();
      return;
    }
  }
}

bool StylesheetReader::scanSelectorText() {
  const std::size_t size = size_;
  clearUnit();
  while (cursor_ < size) {
    std::size_t run = cursor_;
    while (run < size && !kSelectorStops[data_[run]]) ++run;
    collect(run - cursor_);
    if (cursor_ >= size) break;
    const char c = data_[cursor_];
    if (c == '{' || c == ';') break;
    if (skipCommentAtCursor()) continue;
    if (c == '@') state_ = ParserState::AtRule;
    if (!isWhiteSpace(c) && !isControl(c)) {
      collect(1);
    } else {
      ++cursor_;
    }
  }
  if (cursor_ >= size) {
    // A selector text that never meets its "{" is dropped, whatever it held.
    clearUnit();
    state_ = ParserState::Start;
    return true;
  }
  if (data_[cursor_] == ';') {
    ++cursor_;
    if (state_ != ParserState::AtRule) {  // a stray selector text: drop it and go on
      clearUnit();
      return false;
    }
    // "@import ...;" and its kind end here, together with a "}" right after them.
    state_ = ParserState::Start;
    if (cursor_ < size && data_[cursor_] == '}') ++cursor_;
    return true;
  }
  // On "{": an at-rule's block or a rule's block follows. An "@" anywhere in the collected
  // text has already made the state AtRule.
  if (state_ != ParserState::AtRule) state_ = ParserState::SelectorRead;
  ++cursor_;
  return true;
}

void StylesheetReader::scanBlockText() {
  const std::size_t size = size_;
  clearUnit();
  while (cursor_ < size) {
    std::size_t run = cursor_;
    while (run < size && !kBlockStops[data_[run]]) ++run;
    collect(run - cursor_);
    if (cursor_ >= size) break;
    const char c = data_[cursor_];
    if (c == '}') break;
    if (skipCommentAtCursor()) continue;
    // The space is kept; tab, line feed and carriage return are dropped, not replaced.
    if (!isControl(c)) {
      collect(1);
    } else {
      ++cursor_;
    }
  }
  if (cursor_ >= size && unitEnd_ == unitStart_) return;  // nothing but comments before the end
  state_ = ParserState::BlockRead;
  if (cursor_ < size) ++cursor_;
}

}  // namespace cssfilter
