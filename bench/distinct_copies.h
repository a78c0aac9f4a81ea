// The scaled inputs of the import benchmarks: copies of one style sheet whose selectors are
// made distinct per copy, so that the number of records grows with the text.
#pragma once

#include <string>

namespace cssfilter::bench {

// `css` with `suffix` appended to every selector: before each "," and "{" outside rule
// blocks (at the top level or directly inside an at-rule's block). Comments are copied.
std::string suffixSelectors(const std::string& css, const std::string& suffix);

// `copies` copies of `css`, the selectors of copy n suffixed with "-cn".
std::string distinctCopies(const std::string& css, int copies);

}  // namespace cssfilter::bench
