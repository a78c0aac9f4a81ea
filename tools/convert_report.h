// The report of `convert --report`: per style, each declaration's class and cause, and a
// summary by class and cause; as text for people or as JSON for scripts.
#pragma once

#include <string>

#include "declaration_classes.h"

namespace cssfilter::tool {

// Per style its declarations with class, cause and what came back, then the summary.
std::string reportText(const ConversionFindings& findings);
// The summary alone: counts per class, then per class and cause, most frequent first.
std::string summaryText(const FindingSummary& summary, std::size_t atRuleBlocks);
// The same as JSON: {"summary": {...}, "styles": [...]}. Texts that are not UTF-8 have
// their bad bytes replaced.
std::string reportJson(const ConversionFindings& findings);

}  // namespace cssfilter::tool
