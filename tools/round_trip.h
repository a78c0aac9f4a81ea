// CSS text through the filter and back, as convert runs it: QZ_Import, the records wrapped
// as a host holds them, QZ_Export into memory.
#pragma once

#include <string>

namespace cssfilter::tool {

// The exported text of `css` (read as convert reads a file: UTF-8 handed on as UTF-16);
// empty when any step fails.
std::string roundTripText(const std::string& css);

}  // namespace cssfilter::tool
