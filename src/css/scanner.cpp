// The scanner: source text into selector texts and block texts.
#include "css/scanner.h"

#include <cstring>

#include "vocabulary/char_class.h"

namespace cssfilter {
bool StylesheetReader::load(const char* text) {
  owned_.assign(text == nullptr ? "" : text);
  return attach(owned_.data());
}

bool StylesheetReader::attach(char* text) {
  static char empty[1] = {0};
  data_ = text != nullptr ? text : empty;
  size_ = std::strlen(data_);
  cursor_ = unitStart_ = unitEnd_ = 0;
  return size_ != 0;
}

void StylesheetReader::collectRun(bool selector) {
  // Copied while it is scanned: once the unit lags behind the cursor (after a dropped
  // character or a comment), every kept byte moves, and a byte at a time costs less than a
  // call per run, since runs are short; until then each byte is stored onto itself.
  const unsigned char stop = selector ? scan::kSelectorStop : scan::kBlockStop;
  // Locals throughout: a store through the text could otherwise be taken to change the
  // members, and they would be read again for every byte.
  char* const data = data_;
  const std::size_t size = size_;
  std::size_t read = cursor_;
  std::size_t write = unitEnd_;
  // Of the stops, those the caller would only drop (white space and control characters in
  // a selector text, control characters in a block text) are dropped here, and a "/", "<"
  // or "-" that starts no comment or marker is collected here: the run ends only where the
  // unit ends, where a comment or marker starts, or, in a selector text, at an "@".
  const auto dropped = [selector](char c) { return isControl(c) || (selector && isWhiteSpace(c)); };
  if (write == read) {
    // Nothing dropped yet: the run is where it belongs and needs no stores.
    for (; read < size; ++read) {
      const char c = data[read];
      if ((scan::classesOf(c) & stop) != 0 && (dropped(c) || scan::endsRun(c, data + read, size - read)))
        break;
    }
    write = read;
  }
  for (; read < size; ++read) {
    const char c = data[read];
    if ((scan::classesOf(c) & stop) != 0) {
      if (dropped(c)) continue;
      if (scan::endsRun(c, data + read, size - read)) break;
    }
    data[write++] = c;
  }
  cursor_ = read;
  unitEnd_ = write;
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
  if (cursor_ < size && scan::markerAt(data_ + cursor_, size - cursor_) == scan::Marker::Comment) {
    // The closing "*/" must begin after the opening "/*": "/*/" does not close itself.
    const std::size_t close = text.find("*/", cursor_ + 2);
    cursor_ = close == std::string_view::npos ? size : close + 2;
  }
  if (cursor_ < size && scan::markerAt(data_ + cursor_, size - cursor_) == scan::Marker::Open) {
    cursor_ += 4;
    // Right after an opening marker a closing one is skipped too, with as few as its own
    // three characters left; substr never reaches past the end.
    if (text.substr(cursor_, 3) == "-->") cursor_ += 3;
  } else if (cursor_ < size && scan::markerAt(data_ + cursor_, size - cursor_) == scan::Marker::Close) {
    cursor_ += 3;
  }
}

bool StylesheetReader::skipMarkedCommentAtCursor() {
  // What skipComments would skip here, told apart by the characters that follow before it
  // is called: only "/*", "<!--" and "-->" start something it skips, and the markers only
  // with at least five characters left.
  switch (scan::markerAt(data_ + cursor_, size_ - cursor_)) {
    case scan::Marker::Comment:
    case scan::Marker::Open:
      skipComments();
      return true;
    case scan::Marker::Close:
      cursor_ += 3;
      return true;
    case scan::Marker::None:
      return false;
  }
  return false;
}

void StylesheetReader::scanStep() {
  // A block text is read only from SelectorRead or AtRule; the caller moves BlockRead back
  // to Start before the next step.
  CSSFILTER_ASSERT(state_ != ParserState::BlockRead);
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
    collectRun(true);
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
    collectRun(false);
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
