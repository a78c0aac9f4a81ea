// Text helpers: trailing white space, enclosing quotes, ASCII case folding.
#include "css/text.h"

#include "css/char_class.h"

namespace cssfilter {
namespace {

// Trims trailing white space, strips enclosing quotes and folds ASCII capitals, mostly in place on
// the caller's string; trimRight takes its new length from trimmedRight, so both share one rule.
constexpr bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

std::string_view trimmedRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isWhiteSpace(text[end - 1])) --end;
  return text.substr(0, end);
}

void trimRight(std::string& text) { text.resize(trimmedRight(text).size()); }

void unquote(std::string& text) {
  // The empty test comes first because front() and back() need a character.
  if (text.empty() || !isQuote(text.front()) || !isQuote(text.back())) return;
  if (text.size() == 1) {
    text.clear();
    return;
  }
  text.pop_back();
  text.erase(0, 1);
}

void toLowerAscii(std::string& text) {
  for (char& c : text) c = foldAscii(c);
}

}  // namespace cssfilter
