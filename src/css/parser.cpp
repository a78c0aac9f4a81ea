// The statement parser: drives the scanner and assembles the rules of a style sheet.
#include "css/parser.h"

#include <algorithm>
#include <cstring>

#include "css/scanner.h"
#include "css/shorthand.h"
#include "platform/invariant.h"
#include "vocabulary/char_class.h"

namespace cssfilter {
namespace {

using scan::kBlank;
using scan::kBlockStop;
using scan::kNameChar;
using scan::kValueChar;

// The declarations of the rule being read go straight into the flat style sheet.
class SheetSink final : public DeclarationSink {
 public:
  explicit SheetSink(flat::Stylesheet& sheet) : sheet_(sheet) {}
  void add(PropertyId id, std::string_view value, ValueId keyword) override {
    sheet_.addDeclaration(id, value, keyword);
  }

 private:
  flat::Stylesheet& sheet_;
};

// Cuts the characters of a block text, handed over one at a time, into name and value
// pairs, each expanded and checked. Names and values are written back into `data` as they
// are collected, from `write` on: the name of each declaration first, its value right
// after it. Every character handed over must come from at or after the write position, so
// what is written never passes what is still to be read.
class BlockCutter {
 public:
  BlockCutter(char* data, std::size_t write, DeclarationSink& sink)
      : data_(data), write_(write), nameStart_(write), nameEnd_(write), valueStart_(write), sink_(sink) {}

  // Takes the characters of text[from, size) up to the first block stop that ends a run
  // (scan::endsRun), passing over control characters, which the scanner drops, and adding
  // their number to `dropped`; returns where it stopped. Each character is read before
  // anything is written over it.
  std::size_t takeUntilStop(const char* text, std::size_t from, std::size_t size, std::size_t& dropped) {
    return take<true>(text, from, size, dropped);
  }
  // Takes `count` characters at `characters`, block stops included.
  void takeRun(const char* characters, std::size_t count) {
    std::size_t dropped = 0;
    take<false>(characters, 0, count, dropped);
  }

 private:
  // The state lives in locals while characters are taken: a store through the text could
  // otherwise be taken to change it, and it would be read again for every character.
  template <bool StopAtBlockStop>
  std::size_t take(const char* text, std::size_t from, std::size_t size, std::size_t& dropped) {
    char* const out = data_;
    std::size_t write = write_;
    unsigned char kept = kept_;
    std::size_t droppedHere = 0;
    // The common character, kept and no stop, is told apart by one test.
    constexpr unsigned char kStops = StopAtBlockStop ? kBlockStop : 0;
    std::size_t i = from;
    for (; i < size; ++i) {
      // What is written never passes what is still to be read.
      CSSFILTER_ASSERT(out + write <= text + i);
      const char c = text[i];
      const unsigned char kind = scan::classesOf(c);
      if ((kind & (kept | kStops)) == kept) [[likely]] {
        out[write++] = c;
        continue;
      }
      // What the scanner would do at a stop, done here where it only drops a control
      // character or hands over a "/", "<" or "-" that starts no comment or marker.
      if (StopAtBlockStop && (kind & kBlockStop) != 0) {
        if ((kind & scan::kControl) != 0) {
          ++droppedHere;
          continue;
        }
        if (scan::endsRun(c, text + i, size - i)) break;
      }
      if ((kind & kept) != 0) {
        out[write++] = c;
      } else if (c == ':') {
        if (kept == kNameChar) nameEnd_ = valueStart_ = write;
        kept = kValueChar;
      } else if (c == ';') {
        write_ = write;
        kept_ = kept;
        endDeclaration();
        write = write_;
        kept = kept_;
      } else if (kept == kValueChar && (kind & kBlank) != 0 && write != valueStart_) {
        // Leading white space of a value is dropped; every later white-space character
        // becomes one space.
        out[write++] = ' ';
      }
    }
    write_ = write;
    kept_ = kept;
    dropped += droppedHere;
    return i;
  }

 public:
  // The last declaration needs no ";".
  void finish() { endDeclaration(); }

 private:
  void endDeclaration() {
    if (kept_ == kNameChar) nameEnd_ = valueStart_ = write_;  // no colon: no value
    const std::string_view name(data_ + nameStart_, nameEnd_ - nameStart_);
    const std::string_view value(data_ + valueStart_, write_ - valueStart_);
    if (!name.empty() && !value.empty()) expandDeclaration(sink_, name, value);
    nameStart_ = nameEnd_ = valueStart_ = write_;
    kept_ = kNameChar;
  }

  char* data_;
  std::size_t write_;
  std::size_t nameStart_, nameEnd_, valueStart_;
  unsigned char kept_ = kNameChar;  // kNameChar before the colon, kValueChar after it
  DeclarationSink& sink_;
};

// Drives the scanner over `reader`'s text; `onSelectors` gets each selector text of a
// rule, `onBlock` its block text, which returns whether the rule is kept.
template <typename Selectors, typename Block, typename Drop>
void readRules(StylesheetReader& reader, Selectors&& onSelectors, Block&& onBlock, Drop&& onDrop) {
  reader.setState(ParserState::Start);
  bool open = false;  // a selector group waits for its block
  do {
    // The block of an open group is cut as the scanner reads it (onBlock's scan); any other
    // step collects its text.
    if (open && reader.state() != ParserState::Start) {
      onBlock();
      open = false;
      if (reader.state() == ParserState::BlockRead) reader.setState(ParserState::Start);
      continue;
    }
    reader.scanStep();
    const ParserState state = reader.state();
    if (state == ParserState::SelectorRead) {
      if (open) onDrop();
      open = !reader.unitText().empty();
      if (open) onSelectors(reader.unitText());
    } else if (state == ParserState::BlockRead) {
      // A block without a selector group (an at-rule's, or one after an empty selector
      // text) is skipped unread.
      reader.setState(ParserState::Start);
    }
  } while (!reader.atEnd());
  if (open) onDrop();
}

}  // namespace

int parseStylesheet(std::string_view text, flat::Stylesheet& sheet) {
  char* const copy = sheet.textRoom(text.size());
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  return parseStylesheet(sheet);
}

int parseStylesheet(flat::Stylesheet& sheet) {
  sheet.reserveForText();
  StylesheetReader reader;
  if (!reader.attach(sheet.textData())) {
    sheet.finish();
    return -1;
  }
  SheetSink sink(sheet);
  readRules(
      reader,
      [&](std::string_view selectors) {
        CSSFILTER_ASSERT(std::none_of(selectors.begin(), selectors.end(), [](char c) {
          return (scan::classesOf(c) & scan::kDroppedFromSelector) != 0;
        }));
        sheet.beginRule();
        // The scanner keeps no white space or control character in a selector text, so
        // its pieces are the texts between the commas as they stand.
        for (;;) {
          const std::size_t comma = selectors.find(',');
          if (const std::string_view piece = selectors.substr(0, comma); !piece.empty())
            sheet.addSelector(piece);
          if (comma == std::string_view::npos) break;
          selectors.remove_prefix(comma + 1);
        }
      },
      [&] {
        // The cut writes behind the scanner's cursor, past every text kept so far.
        BlockCutter cutter(sheet.textData(), reader.cursor(), sink);
        reader.scanStepInto(cutter);
        if (reader.state() != ParserState::BlockRead) return sheet.endRule(false);  // the text ended
        if (reader.takenCount() == 0) return sheet.endRule(false);                  // an empty block
        cutter.finish();
        sheet.endRule(true);
      },
      [&] { sheet.endRule(false); });
  sheet.finish();
  return 0;
}

}  // namespace cssfilter
