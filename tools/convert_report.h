// What a round trip kept: the declarations of the input style sheet, selector by
// selector, compared with the rules that came back from the export.
#pragma once

#include <string>

namespace cssfilter::tool {

// The report of `convert --report`. `input` is the CSS text as read (any ASCII-compatible
// encoding), `output` the exported text. For each selector of the input, in order of first
// appearance, each property with its last value: "unchanged" when the rule that came back
// has it with the same value (letter case, blanks and quotes aside), "changed" with both
// values (a shorthand that came back as longhands is changed into them), "lost" when it did
// not come back. At-rule blocks are not compared; the report ends with their number.
std::string convertReport(const std::string& input, const std::string& output);

}  // namespace cssfilter::tool
