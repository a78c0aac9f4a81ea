// The statement parser: drives the scanner and assembles the rules of a style sheet.
#include "css/parser.h"

#include "css/char_class.h"
#include "css/scanner.h"
#include "css/shorthand.h"
#include "model/model_factory.h"

namespace cssfilter {
namespace {

constexpr bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '*'; }

constexpr bool isValueChar(char c) {
  if (isLetter(c) || isDigit(c)) return true;
  switch (c) {
    case '#':
    case '.':
    case '-':
    case '(':
    case ')':
    case ',':
    case '"':
    case '\'':
    case '%':
    case '/':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<SelectorList> parseSelectorGroup(std::string_view selectorText) {
  if (selectorText.empty()) return nullptr;
  const ModelFactory& factory = ModelFactory::instance();
  std::unique_ptr<SelectorList> group = factory.createSelectorList();
  std::string piece;
  for (std::size_t i = 0; i < selectorText.size(); ++i) {
    const char c = selectorText[i];
    const bool comma = c == ',';
    if (!comma && !isWhiteSpace(c) && !isControl(c)) piece.push_back(c);
    if ((comma || i + 1 == selectorText.size()) && !piece.empty()) {
      group->push_back(factory.selectorFromText(piece));
      piece.clear();
    }
  }
  return group;
}

std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view blockText) {
  if (blockText.empty()) return nullptr;
  std::unique_ptr<DeclarationList> list = ModelFactory::instance().createDeclarationList();
  std::string name;
  std::string value;
  bool afterColon = false;
  for (std::size_t i = 0; i < blockText.size(); ++i) {
    const char c = blockText[i];
    if (c == ':') afterColon = true;
    if (!afterColon) {
      if (isNameChar(c)) name.push_back(c);
    } else if (isValueChar(c)) {
      value.push_back(c);
    } else if (isWhiteSpace(c) && !value.empty()) {
      // Leading white space is dropped; any other run keeps one space per character.
      value.push_back(' ');
    }
    if (c == ';' || i + 1 == blockText.size()) {
      if (!name.empty() && !value.empty()) expandDeclaration(*list, name, value);
      name.clear();
      value.clear();
      afterColon = false;
    }
  }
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
