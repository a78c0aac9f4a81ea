// Text conversion on Windows: the system's conversions in the ANSI code page, with no flags
// and the system's default character for what the code page lacks.
#include "platform/codepage.h"

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are wchar_t on Windows");

int wideToAnsi(const char16_t* text, int units, char* out, int capacity) {
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), units, out, capacity, nullptr,
                             nullptr);
}

int ansiToWide(const char* text, int bytes, char16_t* out, int capacity) {
  return MultiByteToWideChar(CP_ACP, 0, text, bytes, reinterpret_cast<wchar_t*>(out), capacity);
}

int wideLength(const char16_t* text) { return lstrlenW(reinterpret_cast<const wchar_t*>(text)); }

int compareAnsi(const char* left, const char* right) { return lstrcmpA(left, right); }

}  // namespace cssfilter::platform
