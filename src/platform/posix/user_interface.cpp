// User-interface services off Windows, where there is no screen: a per-thread current
// cursor with the semantics of the Windows cursor calls, the usual 96 pixels per inch, and
// the classic Windows colour scheme for the system colours.
#include "platform/user_interface.h"

#include <iterator>

#include "platform/fault_injection.h"

namespace cssfilter::platform {
namespace {

// Its address is the wait cursor's handle: fixed and never null.
char waitCursorToken;

thread_local CursorHandle current = nullptr;

constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red | (green << 8) | (blue << 16);
}

// Indexed by display element, 0 (scroll bar) to 30 (menu bar). Index 25 names no element.
constexpr std::uint32_t kClassicColours[] = {
    rgb(212, 208, 200),  //  0 scroll bar
    rgb(58, 110, 165),   //  1 desktop
    rgb(10, 36, 106),    //  2 active caption
    rgb(128, 128, 128),  //  3 inactive caption
    rgb(212, 208, 200),  //  4 menu
    rgb(255, 255, 255),  //  5 window
    rgb(0, 0, 0),        //  6 window frame
    rgb(0, 0, 0),        //  7 menu text
    rgb(0, 0, 0),        //  8 window text
    rgb(255, 255, 255),  //  9 caption text
    rgb(212, 208, 200),  // 10 active border
    rgb(212, 208, 200),  // 11 inactive border
    rgb(128, 128, 128),  // 12 application workspace
    rgb(10, 36, 106),    // 13 highlight
    rgb(255, 255, 255),  // 14 highlighted text
    rgb(212, 208, 200),  // 15 button face
    rgb(128, 128, 128),  // 16 button shadow
    rgb(128, 128, 128),  // 17 grey text
    rgb(0, 0, 0),        // 18 button text
    rgb(212, 208, 200),  // 19 inactive caption text
    rgb(255, 255, 255),  // 20 button highlight
    rgb(64, 64, 64),     // 21 3-D dark shadow
    rgb(212, 208, 200),  // 22 3-D light
    rgb(0, 0, 0),        // 23 tooltip text
    rgb(255, 255, 225),  // 24 tooltip background
    0,                   // 25 none
    rgb(0, 0, 128),      // 26 hot-tracked item
    rgb(166, 202, 240),  // 27 active caption gradient
    rgb(192, 192, 192),  // 28 inactive caption gradient
    rgb(10, 36, 106),    // 29 menu highlight
    rgb(212, 208, 200),  // 30 menu bar
};

}  // namespace

CursorHandle loadWaitCursor() { return &waitCursorToken; }

CursorHandle setCursor(CursorHandle cursor) {
  const CursorHandle previous = current;
  current = cursor;
  return previous;
}

CursorHandle currentCursor() { return current; }

int screenPixelsPerInchX() { return fault::shouldFail(fault::Operation::ScreenQuery) ? 0 : 96; }

std::uint32_t systemColour(int index) {
  constexpr int count = static_cast<int>(std::size(kClassicColours));
  return index >= 0 && index < count ? kClassicColours[index] : 0;
}

}  // namespace cssfilter::platform
