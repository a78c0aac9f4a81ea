// How a conversion call reports failure: the result code is thrown and caught only at the
// exported functions, which return it. Any other exception there becomes code 9.
#pragma once

#include <cstdint>

#include "cssfilter/cssfilter.h"

namespace cssfilter {

struct FilterFailure {
  FilterError code;
};

// Not named raise: the codes are enumerators of an unnamed enum in the global namespace, so
// an unqualified raise(FILTER_BAD_INPUT) would also find the C library's ::raise(int) by
// argument-dependent lookup, and the promotion to int would win: a signal, not a code.
[[noreturn]] inline void failWith(FilterError code) { throw FilterFailure{code}; }

}  // namespace cssfilter
