// Checks shared by the fuzz targets: the failed check, and those that look at the text of
// an export.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace cssfilter::fuzz {

// A failed check ends the run the way libFuzzer and the replay programs both report.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// The rule names of an export text, which must be rules in the writer's exact layout: the
// name, " {", one or more declarations "\r\n\tproperty: value;", then "\r\n}\r\n". A name
// may be empty: a record whose name starts with its zero unit still has a name length.
inline std::vector<std::string> ruleNames(std::string_view text) {
  const auto consume = [&text](std::string_view piece) {
    if (text.substr(0, piece.size()) != piece) return false;
    text.remove_prefix(piece.size());
    return true;
  };
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t open = text.find(" {");
    check(open != std::string_view::npos);
    names.emplace_back(text.substr(0, open));
    text.remove_prefix(open + 2);
    bool declarations = false;
    while (consume("\r\n\t")) {
      const std::size_t colon = text.find(": ");
      check(colon != std::string_view::npos && colon != 0);
      for (const char c : text.substr(0, colon)) check((c >= 'a' && c <= 'z') || c == '-');
      text.remove_prefix(colon + 2);
      const std::size_t end = text.find(";\r\n");
      check(end != std::string_view::npos);
      text.remove_prefix(end + 1);
      declarations = true;
    }
    check(declarations);  // a rule without declarations is never written
    check(consume("\r\n}\r\n"));
  }
  return names;
}

}  // namespace cssfilter::fuzz
