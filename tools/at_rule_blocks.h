// At-rule blocks taken out of a style sheet before the filter reads it. The filter's reader
// does not nest blocks: after "@media print { .a { ... } }" it reads the next selector as
// "}body", and the inner rules become unconditional styles. Taking the blocks out leaves
// the rules that stand at the top level, as a user converting a framework sheet wants.
#pragma once

#include <cstddef>
#include <vector>

namespace cssfilter::tool {

struct BlocksRemoved {
  std::vector<unsigned char> text;
  std::size_t blocks = 0;
};

// `file` with every at-rule that has a block (@media, @supports, @font-face, @keyframes ...)
// replaced by one space, from its '@' to the '}' that closes its block, the blocks nested
// in it included. Statement at-rules ("@import ...;"), comments and strings elsewhere stay
// as they are. An at-rule whose block is not closed runs to the end. The text may be 8-bit
// or UTF-16 with a byte-order mark (either order); any other bytes pass through.
BlocksRemoved withoutAtRuleBlocks(const std::vector<unsigned char>& file);

}  // namespace cssfilter::tool
