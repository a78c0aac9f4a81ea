// The first stage of reading a style sheet: the source text with its cursor, cut one step
// at a time into selector texts (before a "{") and block texts (between "{" and "}"), with
// comments, HTML comment markers and at-rules skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "css/byte_classes.h"
#include "platform/invariant.h"
#include "vocabulary/char_class.h"

namespace cssfilter {

// What the last step read; the numbers are part of the design.
enum class ParserState : int {
  Start = 1,         // between rules: the next step reads a selector text or an at-rule
  SelectorRead = 2,  // a selector text ended by "{": the next step reads its block
  BlockRead = 4,     // a block text has been read
  AtRule = 6,        // an "@" was seen; if it opened a block, the next step reads that block
};

// One reading of one CSS text, used by one thread for one import call. Every step works in
// time proportional to the text it consumes, and nothing already passed is looked at
// again, so a whole reading is linear in the length of the text whatever it holds.
//
// The text is cut in place: what a step collects is written back over the part of the
// text the step has consumed (never past its cursor), so the unit is a view into the text
// and stays valid, unchanged, while later steps read on.
class StylesheetReader {
 public:
  // Copies the zero-terminated 8-bit `text` (up to its first zero byte; null counts as
  // empty) and puts the cursor at its start. True when the copy is not empty.
  bool load(const char* text);
  // Reads the zero-terminated `text` itself (null counts as empty), which the reader then
  // cuts: up to its first zero byte. True when that is not empty. The text must outlive
  // the reader's units.
  bool attach(char* text);

  // True when the cursor is at or past the end of the text.
  bool atEnd() const { return cursor_ >= size_; }

  // At the cursor, skips at most one comment ("/*" to the first "*/" after it, or to the
  // end when unclosed), then, when at least five characters remain, one "<!--" and one
  // "-->". Leaves the cursor alone when none of them starts there.
  void skipComments();

  // One step in the current state (Start, SelectorRead or AtRule; never BlockRead). On
  // return, state() and unitText() tell what was read. Running out of text ends whatever
  // is open; nothing is ever an error.
  void scanStep();

  // A step in state SelectorRead or AtRule, exactly as scanStep, that hands the characters
  // the block text would collect to `take`, in order, instead of collecting them:
  // take.takeUntilStop(data, from, size, dropped) takes the characters from `from` up to
  // the first block stop (scan::kBlockStop) that ends a run (scan::endsRun), or `size`,
  // passing over control characters and adding their number to `dropped`, and returns
  // where it stopped; it may also stop earlier, at any block stop. take.takeRun(p, 1)
  // takes the one character at p. The block text is then empty, and takenCount() tells how
  // many characters it would have held.
  template <typename Take>
  void scanStepInto(Take& take);
  std::size_t takenCount() const { return taken_; }

  ParserState state() const { return state_; }
  void setState(ParserState state) { state_ = state; }
  // The text collected by the last step, a view into the text being read.
  std::string_view unitText() const { return std::string_view(data_ + unitStart_, unitEnd_ - unitStart_); }
  std::size_t cursor() const { return cursor_; }

 private:
  // Collects a selector text; false when a ";" outside an at-rule dropped what was
  // collected and the step goes on.
  bool scanSelectorText();
  void scanBlockText();
  // Skips a comment or marker at the cursor; true when the cursor moved. Only "/", "<" and
  // "-" can start one, so other characters are told apart here without a call.
  bool skipCommentAtCursor() {
    const char c = data_[cursor_];
    return (c == '/' || c == '<' || c == '-') && skipMarkedCommentAtCursor();
  }
  bool skipMarkedCommentAtCursor();

  // The unit starts afresh where the cursor is.
  void clearUnit() { unitStart_ = unitEnd_ = cursor_; }
  // Appends the `n` characters at the cursor to the unit and moves the cursor past them.
  void collect(std::size_t n);
  // Collects characters up to the first that ends a run of the selector (or block) text,
  // or the end.
  void collectRun(bool selector);

  std::string owned_;  // the copy load() makes
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cursor_ = 0;
  std::size_t unitStart_ = 0, unitEnd_ = 0;  // the unit: data_[unitStart_, unitEnd_)
  std::size_t taken_ = 0;
  ParserState state_ = ParserState::Start;
};

template <typename Take>
void StylesheetReader::scanStepInto(Take& take) {
  CSSFILTER_ASSERT(state_ == ParserState::SelectorRead || state_ == ParserState::AtRule);
  // scanStep's way into a block: white space, then at most one comment or marker.
  while (!atEnd() && isWhiteSpace(data_[cursor_])) ++cursor_;
  clearUnit();
  taken_ = 0;
  if (atEnd()) return;
  skipComments();
  if (atEnd()) return;  // only comments or markers remained: the state stays
  // scanBlockText, handing over what it would collect.
  const char* const data = data_;
  const std::size_t size = size_;
  std::size_t position = cursor_;
  while (position < size) {
    std::size_t dropped = 0;
    const std::size_t run = take.takeUntilStop(data, position, size, dropped);
    taken_ += run - position - dropped;
    position = run;
    if (position >= size) break;
    const char c = data[position];
    if (c == '}') break;
    cursor_ = position;
    if (skipCommentAtCursor()) {
      position = cursor_;
      continue;
    }
    // The space is kept; tab, line feed and carriage return are dropped, not replaced.
    if (!isControl(c)) {
      take.takeRun(data + position, 1);
      ++taken_;
    }
    ++position;
  }
  cursor_ = position;
  if (cursor_ >= size_ && taken_ == 0) return;  // nothing but comments before the end
  state_ = ParserState::BlockRead;
  if (cursor_ < size_) ++cursor_;
}

}  // namespace cssfilter
