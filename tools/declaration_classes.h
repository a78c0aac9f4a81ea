// What a round trip did to each declaration of a style sheet: kept, kept in another
// spelling, changed, lost (with the cause a user can act on), or added by the export.
// Values are compared by what they mean to the host (colours by their RGB value, lengths in
// twips, shorthands against their longhands), and the causes come from the filter's own
// vocabulary and value checks and from conversions of single declarations through the
// library, never from a table of this tool.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "css_outline.h"

namespace cssfilter::tool {

enum class Verdict { Kept, Respelled, Changed, Lost, Added };
// "kept", "kept respelled", "changed", "lost", "added".
std::string_view verdictName(Verdict verdict);
// The same in one word each, for class names: "respelled" for Respelled.
std::string_view verdictKey(Verdict verdict);

// The cause of a declaration the export adds of its own.
inline constexpr const char* kHostDefault = "a host default";

struct Finding {
  WrittenDeclaration declaration;  // as written; for Added, as exported
  Verdict verdict = Verdict::Kept;
  // One of a short fixed list, the same for every sheet, so that findings can be counted:
  // what changed a value, why a declaration was lost, what an added one stands for.
  std::string cause;
  std::string detail;                                    // the particulars: the keyword, the rule that won
  std::string returned;                                  // what came back for it: "margin-top: 0pt; ..."
  std::vector<WrittenDeclaration> returnedDeclarations;  // the same as declarations
  std::vector<std::string> longhands;                    // the properties the verdict is about
  std::vector<std::string> keptLonghands;                // those of them that came back with the same value
  bool overridden = false;                               // lost to a later declaration of the same style
};

struct StyleFindings {
  std::string selector;
  std::string returnedName;  // the exported rule's selector; empty when none came back
  bool characterStyle = false;
  std::vector<WrittenDeclaration> written;   // every declaration of the style, in order
  std::vector<WrittenDeclaration> returned;  // the exported rule's declarations
  std::vector<Finding> findings;             // one per written declaration, then the added ones
};

struct ConversionFindings {
  std::vector<StyleFindings> styles;
  std::size_t atRuleBlocks = 0;
};

// Converts CSS text exactly as convert does (import, wrap, export) and returns the exported
// text; empty when the conversion fails.
using RoundTrip = std::function<std::string(const std::string& css)>;

// `input` is the text the filter was given (any ASCII-compatible encoding), `output` what
// the export wrote, `refusedNames` the style names the export refused (left out). The
// round trip is run on small sheets of single declarations to find the causes of losses;
// they are batched, so a sheet of any size costs a handful of calls.
ConversionFindings classifyConversion(std::string_view input, std::string_view output,
                                      const std::vector<std::string>& refusedNames,
                                      const RoundTrip& roundTrip);

// Counts per verdict and per verdict and cause.
struct FindingCount {
  Verdict verdict;
  std::string cause;
  std::size_t count;
};
struct FindingSummary {
  std::size_t styles = 0, stylesBack = 0;
  std::size_t verdicts[5] = {};
  std::vector<FindingCount> causes;  // most frequent first
};
FindingSummary summarise(const ConversionFindings& findings);

// The added declarations of a style that are host defaults, as "text-align: left; widows: 2".
std::string hostDefaultsOf(const StyleFindings& style);
// Whether `finding` is one of those.
bool isHostDefault(const Finding& finding);

}  // namespace cssfilter::tool
