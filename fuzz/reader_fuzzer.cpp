// Fuzz target for the CSS reader: arbitrary bytes, as the zero-terminated 8-bit text the
// import hands to parseStylesheet, then every lookup the import makes on the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "css/parser.h"
#include "model/stylesheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader stops at the first zero byte, as it would in the caller's text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  cssfilter::Stylesheet sheet;
  const int result = cssfilter::parseStylesheet(text.c_str(), sheet);
  if (result != 0 && result != -1) std::abort();
  if (result == -1 && !sheet.rules().empty()) std::abort();  // an empty text adds nothing

  for (const auto& rule : sheet.rules()) {
    if (!rule) std::abort();  // the style sheet never holds a null rule
    for (const auto& selector : rule->selectors()) {
      if (!selector) continue;
      const auto& style = sheet.matchedStyle(selector->text());
      if (style.name() != selector->text()) std::abort();
      const auto declarations = sheet.matchingDeclarations(selector->text());
      // The merged style is the written declarations with the last of each property winning.
      std::map<cssfilter::PropertyId, std::string> expected;
      for (const auto* declaration : declarations) expected[declaration->propertyId()] = declaration->value();
      if (expected != style.properties()) std::abort();
    }
  }
  return 0;
}
