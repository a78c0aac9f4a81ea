// The statement parser: drives the scanner and assembles the rules of a style sheet.
#include "css/parser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "css/scanner.h"
#include "css/shorthand.h"
#include "model/model_factory.h"
#include "vocabulary/char_class.h"

namespace cssfilter {
namespace {

enum CharKind : unsigned char {
  kDropped = 0,
  kNameChar = 1,   // kept in a property name
  kValueChar = 2,  // kept in a value
  kBlank = 4,      // white space: one space in a value, dropped elsewhere
};

struct CharKinds {
  unsigned char kind[256] = {};
  constexpr CharKinds() {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      unsigned char k = kDropped;
      if (isLetter(c) || isDigit(c) || c == '-' || c == '*') k |= kNameChar;
      if (isLetter(c) || isDigit(c) || std::string_view("#.-(),\"'%/").find(c) != std::string_view::npos)
        k |= kValueChar;
      if (isWhiteSpace(c)) k |= kBlank;
      kind[b] = k;
    }
  }
  constexpr bool is(char c, CharKind k) const { return (kind[static_cast<unsigned char>(c)] & k) != 0; }
};

constexpr CharKinds kChars;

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

// Drives the scanner over `reader`'s text; `onSelectors` gets each selector text of a
// rule, `onBlock` its block text, which returns whether the rule is kept.
template <typename Selectors, typename Block, typename Drop>
void readRules(StylesheetReader& reader, Selectors&& onSelectors, Block&& onBlock, Drop&& onDrop) {
  reader.setState(ParserState::Start);
  bool open = false;  // a selector group waits for its block
  do {
    reader.scanStep();
    const ParserState state = reader.state();
    if (state == ParserState::SelectorRead) {
      if (open) onDrop();
      open = !reader.unitText().empty();
      if (open) onSelectors(reader.unitText());
    } else if (state == ParserState::BlockRead) {
      // A block without a selector group (an at-rule's, or one after an empty selector
      // text) is skipped unread.
      if (open) onBlock(reader.unitText());
      open = false;
      reader.setState(ParserState::Start);
    }
  } while (!reader.atEnd());
  if (open) onDrop();
}

}  // namespace

void cutDeclarationBlock(char* data, std::size_t size, DeclarationSink& sink) {
  // Names and values are written back over the block as they are collected: the name of
  // each declaration first, its value right after it, each behind the read position.
  std::size_t write = 0;
  std::size_t nameStart = 0, nameEnd = 0, valueStart = 0;
  bool afterColon = false;
  const auto endDeclaration = [&] {
    const std::string_view name(data + nameStart, nameEnd - nameStart);
    const std::string_view value(data + valueStart, write - valueStart);
    if (!name.empty() && !value.empty()) expandDeclaration(sink, name, value);
    nameStart = nameEnd = valueStart = write;
    afterColon = false;
  };
  for (std::size_t i = 0; i < size;) {
    const char c = data[i];
    if (c == ':') {
      if (!afterColon) nameEnd = valueStart = write;
      afterColon = true;
      ++i;
    } else if (c == ';') {
      if (!afterColon) nameEnd = valueStart = write;
      endDeclaration();
      ++i;
    } else if (const CharKind kept = afterColon ? kValueChar : kNameChar; kChars.is(c, kept)) {
      // Kept characters come in runs, copied as they are scanned.
      do {
        data[write++] = data[i++];
      } while (i < size && kChars.is(data[i], kept));
    } else {
      // Leading white space of a value is dropped; every later white-space character
      // becomes one space.
      if (afterColon && kChars.is(c, kBlank) && write != valueStart) data[write++] = ' ';
      ++i;
    }
  }
  if (!afterColon) nameEnd = valueStart = write;
  endDeclaration();  // the last declaration needs no ";"
}

int parseStylesheet(std::string text, flat::Stylesheet& sheet) {
  sheet.text() = std::move(text);
  StylesheetReader reader;
  if (!reader.attach(sheet.text())) {
    sheet.finish();
    return -1;
  }
  SheetSink sink(sheet);
  readRules(
      reader,
      [&](std::string_view selectors) {
        assert(std::none_of(selectors.begin(), selectors.end(), isDroppedFromSelector));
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
      [&](std::string_view block) {
        if (block.empty()) return sheet.endRule(false);
        char* data = sheet.text().data() + (block.data() - sheet.text().data());
        cutDeclarationBlock(data, block.size(), sink);
        sheet.endRule(true);
      },
      [&] { sheet.endRule(false); });
  sheet.finish();
  return 0;
}

int parseStylesheet(const char* text, Stylesheet& stylesheet) {
  flat::Stylesheet sheet;
  if (parseStylesheet(std::string(text == nullptr ? "" : text), sheet) != 0) return -1;
  const ModelFactory& factory = ModelFactory::instance();
  for (const flat::Rule& rule : sheet.rules()) {
    auto selectors = factory.createSelectorList();
    for (const flat::Selector& selector : sheet.selectorsOf(rule))
      selectors->push_back(factory.selectorFromText(selector.text));
    auto declarations = factory.createDeclarationList();
    for (const flat::Declaration& declaration : sheet.declarationsOf(rule))
      declarations->push_back(factory.createStoredDeclaration(declaration.property, declaration.value));
    stylesheet.addRule(factory.createRule(std::move(selectors), std::move(declarations)));
  }
  return 0;
}

std::unique_ptr<SelectorList> parseSelectorGroup(std::string_view selectorText) {
  if (selectorText.empty()) return nullptr;
  const ModelFactory& factory = ModelFactory::instance();
  std::unique_ptr<SelectorList> group = factory.createSelectorList();
  std::string text(selectorText);
  forEachSelector(text.data(), text.size(),
                  [&](std::string_view piece) { group->push_back(factory.selectorFromText(piece)); });
  return group;
}

std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view blockText) {
  if (blockText.empty()) return nullptr;
  std::unique_ptr<DeclarationList> list = ModelFactory::instance().createDeclarationList();
  std::string text(blockText);
  DeclarationListSink sink(*list);
  cutDeclarationBlock(text.data(), text.size(), sink);
  return list;
}

}  // namespace cssfilter
