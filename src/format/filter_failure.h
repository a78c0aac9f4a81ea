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

}  // namespace cssfilter
