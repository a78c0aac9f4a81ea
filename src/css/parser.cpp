// The statement parser: drives the scanner and assembles the rules of a style sheet.
#include "css/parser.h"

#include <algorithm>

#include "css/scanner.h"
#include "css/shorthand.h"
#include "model/model_factory.h"
#include "vocabulary/char_class.h"

namespace cssfilter {
namespace {

enum CharKind : unsigned char {
  kDropped = 0,
  kNameChar = 1,         // kept in a property name
  kValueChar = 2,        // kept in a value
  kBlank = 4,            // white space: one space in a value, dropped elsewhere
  kSelectorDropped = 8,  // white space and control characters, never part of a selector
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
      if (isWhiteSpace(c) || isControl(c)) k |= kSelectorDropped;
      kind[b] = k;
    }
  }
  constexpr bool is(char c, CharKind k) const { return (kind[static_cast<unsigned char>(c)] & k) != 0; }
};

constexpr CharKinds kChars;

}  // namespace

std::unique_ptr<SelectorList> parseSelectorGroup(std::string_view selectorText) {
  if (selectorText.empty()) return nullptr;
  const ModelFactory& factory = ModelFactory::instance();
  std::unique_ptr<SelectorList> group = factory.createSelectorList();
  std::string piece;
  // Each comma ends a piece; white space and control characters inside it are dropped.
  // The scanner has already removed them from its selector texts, so a piece is nearly
  // always the text between two commas as it stands.
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = selectorText.find(',', start);
    const std::string_view segment =
        selectorText.substr(start, comma == std::string_view::npos ? comma : comma - start);
    std::string_view text = segment;
    if (std::any_of(segment.begin(), segment.end(), [](char c) { return kChars.is(c, kSelectorDropped); })) {
      piece.clear();
      for (char c : segment)
        if (!kChars.is(c, kSelectorDropped)) piece.push_back(c);
      text = piece;
    }
    if (!text.empty()) group->push_back(factory.selectorFromText(text));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return group;
}

std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view blockText) {
  if (blockText.empty()) return nullptr;
  std::unique_ptr<DeclarationList> list = ModelFactory::instance().createDeclarationList();
  std::string name;
  std::string value;
  bool afterColon = false;
  const auto endDeclaration = [&] {
    if (!name.empty() && !value.empty()) expandDeclaration(*list, name, value);
    name.clear();
    value.clear();
    afterColon = false;
  };
  const std::size_t size = blockText.size();
  for (std::size_t i = 0; i < size;) {
    const char c = blockText[i];
    if (c == ':') {
      afterColon = true;
      ++i;
    } else if (c == ';') {
      endDeclaration();
      ++i;
    } else if (const CharKind kept = afterColon ? kValueChar : kNameChar; kChars.is(c, kept)) {
      // Kept characters come in runs; each run is copied at once.
      std::size_t end = i + 1;
      while (end < size && kChars.is(blockText[end], kept)) ++end;
      (afterColon ? value : name).append(blockText, i, end - i);
      i = end;
    } else {
      // Leading white space of a value is dropped; every later white-space character
      // becomes one space.
      if (afterColon && kChars.is(c, kBlank) && !value.empty()) value.push_back(' ');
      ++i;
    }
  }
  endDeclaration();  // the last declaration needs no ";"
  return list;
}

int parseStylesheet(const char* text, Stylesheet& stylesheet) {
  StylesheetReader reader;
  if (!reader.load(text)) return -1;
  const ModelFactory& factory = ModelFactory::instance();
  reader.setState(ParserState::Start);
  std::unique_ptr<SelectorList> group;
  std::unique_ptr<DeclarationList> declarations;
  do {
    reader.scanStep();
    const ParserState state = reader.state();
    if (state == ParserState::SelectorRead) {
      group = parseSelectorGroup(reader.unitText());
    } else if (state == ParserState::BlockRead) {
      // A block without a selector group (an at-rule's, or one after an empty selector
      // text) would be parsed only to be destroyed; it is skipped instead, which has the
      // same outcome.
      if (group) declarations = parseDeclarationBlock(reader.unitText());
      if (group && declarations)
        stylesheet.addRule(factory.createRule(std::move(group), std::move(declarations)));
      group.reset();
      declarations.reset();
      reader.setState(ParserState::Start);
    }
  } while (!reader.atEnd());
  return 0;
}

}  // namespace cssfilter
