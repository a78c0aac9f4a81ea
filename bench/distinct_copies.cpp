// The scaled inputs of the import benchmarks.
#include "distinct_copies.h"

#include <vector>

namespace cssfilter::bench {

// `css` with `suffix` appended to every selector: before each "," and "{" outside rule
// blocks (at the top level or directly inside an at-rule's block). Comments are copied.
std::string suffixSelectors(const std::string& css, const std::string& suffix) {
  std::string out;
  out.reserve(css.size() + css.size() / 8);
  std::vector<bool> blocks;  // true: a rule's declaration block; false: an at-rule's block
  std::size_t statementStart = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? css.size() : end + 2;
      out.append(css, i, stop - i);
      i = stop - 1;
      continue;
    }
    const bool inSelector = blocks.empty() || !blocks.back();
    if (c == '{') {
      std::size_t first = statementStart;
      while (first < i &&
             (css[first] == ' ' || css[first] == '\n' || css[first] == '\r' || css[first] == '\t'))
        ++first;
      const bool atRule = first < i && css[first] == '@';
      if (inSelector && !atRule) out += suffix;
      blocks.push_back(inSelector && !atRule);
      statementStart = i + 1;
    } else if (c == '}') {
      if (!blocks.empty()) blocks.pop_back();
      statementStart = i + 1;
    } else if (c == ';' && inSelector) {
      statementStart = i + 1;
    } else if (c == ',' && inSelector) {
      out += suffix;
    }
    out += c;
  }
  return out;
}

std::string distinctCopies(const std::string& css, int copies) {
  std::string out;
  for (int copy = 0; copy < copies; ++copy) out += suffixSelectors(css, "-c" + std::to_string(copy));
  return out;
}

}  // namespace cssfilter::bench
