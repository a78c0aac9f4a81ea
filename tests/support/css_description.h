// Readable one-line descriptions of what the CSS reader built, for comparing with
// expected texts in tests.
#pragma once

#include <string>
#include <vector>

#include "model/declaration.h"
#include "model/stylesheet.h"

namespace cssfilter::testing {

// "name:value|name:value" in list order, with the property names of the vocabulary.
std::string describeDeclarations(const DeclarationList& declarations);
// One line per rule: the selector texts joined by ",", a space, then the declarations in
// braces: "h1,p.note {color:red|margin-top:6pt}".
std::vector<std::string> describeRules(const Stylesheet& stylesheet);

}  // namespace cssfilter::testing
