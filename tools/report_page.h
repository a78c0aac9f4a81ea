// The page of `convert --html`: one self-contained HTML file (no script, nothing fetched)
// with the summary by class and cause, then per style its declarations as written and as
// they came back, side by side with their classes and causes, and a specimen of each side.
#pragma once

#include <string>
#include <string_view>

#include "declaration_classes.h"

namespace cssfilter::tool {

// Every text from the style sheet is escaped for HTML; a specimen's inline style leaves out
// declarations that could fetch or escape (url() and other functions than colours and
// arithmetic, backslashes, braces). `title` names the converted sheet.
std::string reportPage(const ConversionFindings& findings, std::string_view title);

// `text` with &, <, >, " and ' written as character references.
std::string escapedHtml(std::string_view text);

}  // namespace cssfilter::tool
