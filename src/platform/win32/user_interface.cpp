// User-interface services on Windows: the system's wait cursor, the screen's device
// context and the system colours.
#include "platform/user_interface.h"

#include "platform/fault_injection.h"

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

// IDC_WAIT is a resource number; the cast keeps it an ANSI resource name whatever the
// headers' character set.
CursorHandle loadWaitCursor() { return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)); }

CursorHandle setCursor(CursorHandle cursor) { return SetCursor(static_cast<HCURSOR>(cursor)); }

CursorHandle currentCursor() { return GetCursor(); }

int screenPixelsPerInchX() {
  if (fault::shouldFail(fault::Operation::ScreenQuery)) return 0;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

std::uint32_t systemColour(int index) { return GetSysColor(index); }

}  // namespace cssfilter::platform
