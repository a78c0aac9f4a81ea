// The frame every conversion call runs in: busy cursor, one conversion object created from
// the call's arguments, run once, released and destroyed on every path, and every
// failure turned into a result code. Nothing is thrown past this frame.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "format/filter_failure.h"
#include "platform/user_interface.h"

namespace cssfilter {

// Conversion must offer construction from Args, run() (throws FilterFailure on failure)
// and release() (frees what the object still holds; must not throw).
template <typename Conversion, typename... Args>
FilterError runConversion(Args... args) noexcept {
  static_assert(noexcept(std::declval<Conversion&>().release()),
                "release() runs on every path and must not throw");
  const platform::CursorHandle previous = platform::setCursor(platform::loadWaitCursor());
  FilterError result = FILTER_OK;
  std::unique_ptr<Conversion> conversion;
  try {
    conversion = std::make_unique<Conversion>(args...);
    conversion->run();
  } catch (const FilterFailure& failure) {
    result = failure.code;
  } catch (...) {
    result = FILTER_GENERAL_FAILURE;
  }
  platform::setCursor(previous);
  if (conversion) {
    conversion->release();
    conversion.reset();
  }
  return result;
}

}  // namespace cssfilter
