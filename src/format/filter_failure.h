// How a conversion call reports failure: the result code is thrown and caught only at the
// exported functions, which return it. Any other exception there becomes code 9.
#pragma once

#include <cstdint>

#include "cssfilter/cssfilter.h"

namespace cssfilter {

struct FilterFailure {
  FilterError code;
};

[[noreturn]] inline void raise(FilterError code) { throw FilterFailure{code}; }
// The codes are enumerators of an unnamed enum in the global namespace, so a call such as
// raise(FILTER_BAD_INPUT) also finds the C library's ::raise(int) by argument-dependent
// lookup, and the enum's promotion to int would beat the conversion to FilterError: a
// signal instead of a result code. This exact match keeps every such call here.
[[noreturn]] inline void raise(decltype(FILTER_OK) code) {
  throw FilterFailure{static_cast<FilterError>(code)};
}

}  // namespace cssfilter
