// The few user-interface services a conversion call needs: the busy cursor, the screen's
// horizontal resolution and the system colours.
#pragma once

#include <cstdint>

namespace cssfilter::platform {

using CursorHandle = void*;

// The system's wait cursor.
CursorHandle loadWaitCursor();
// Makes `cursor` the calling thread's current cursor; returns the previous one.
CursorHandle setCursor(CursorHandle cursor);
// The calling thread's current cursor. No conversion asks; tests check that a call leaves
// the cursor it found.
CursorHandle currentCursor();
// Horizontal pixels per inch of the screen; 0 or less when the query fails.
int screenPixelsPerInchX();
// The current colour of a display element (0x00BBGGRR); off Windows, fixed classic
// colours.
std::uint32_t systemColour(int index);

}  // namespace cssfilter::platform
