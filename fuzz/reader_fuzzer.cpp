// Fuzz target for the CSS reader: arbitrary bytes, as the zero-terminated 8-bit text the
// import hands to parseStylesheet, then every lookup the import makes on the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "css/parser.h"
#include "model/flat_stylesheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader stops at the first zero byte, as it would in the caller's text.
  cssfilter::flat::Stylesheet sheet;
  const int result =
      cssfilter::parseStylesheet(std::string(reinterpret_cast<const char*>(data), size), sheet);
  if (result != 0 && result != -1) std::abort();
  if (result == -1 && !sheet.rules().empty()) std::abort();  // an empty text adds nothing

  cssfilter::flat::MatchedStyle style;
  for (const auto& rule : sheet.rules()) {
    for (const auto& selector : sheet.selectorsOf(rule)) {
      if (selector.text.empty() || sheet.styleName(selector.style) != selector.text) std::abort();
      sheet.matchedStyle(selector.style, style);
      // The merged style is the written declarations with the last of each property winning.
      std::map<cssfilter::PropertyId, std::string_view> expected;
      for (const std::uint32_t position : sheet.rulesOf(selector.style))
        for (const auto& declaration : sheet.declarationsOf(sheet.rules()[position]))
          expected[declaration.property()] = declaration.value();
      std::map<cssfilter::PropertyId, std::string_view> merged;
      for (cssfilter::PropertyId id = 1; id <= cssfilter::property::kLast; ++id)
        if (const auto* declaration = style[id]) merged[id] = declaration->value();
      if (expected != merged) std::abort();
    }
  }
  return 0;
}
