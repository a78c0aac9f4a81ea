// Text helpers: trailing white space, enclosing quotes, ASCII case folding.
#include "vocabulary/text.h"

namespace cssfilter {

std::string_view trimmedRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isWhiteSpace(text[end - 1])) --end;
  // Still a view of the caller's characters; a text of white space alone leaves end at 0 and gives
  // an empty one.
  return text.substr(0, end);
}

std::string_view withoutEnclosingQuotes(std::string_view text) {
  if (text.empty() || !isQuote(text.front()) || !isQuote(text.back())) return text;
  // A lone quote is both front and back, so it passes the test above, and size() - 2 would wrap
  // around.
  if (text.size() == 1) return {};
  return text.substr(1, text.size() - 2);
}

void toLowerAscii(std::string& text) {
  for (char& c : text) c = foldAscii(c);
}

bool equalsFolded(std::string_view text, std::string_view lowerCase) {
  // Equal lengths keep lowerCase[i] in range below.
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (foldAscii(text[i]) != lowerCase[i]) return false;
  return true;
}

}  // namespace cssfilter
