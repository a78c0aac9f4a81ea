// File output on Windows, to a handle the host opened.
#include "platform/file_output.h"

#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

bool setEndOfFile(FileHandle file) { return SetEndOfFile(file) != 0; }

bool writeFile(FileHandle file, const void* data, std::uint32_t bytes, std::uint32_t& written) {
  DWORD done = 0;
  const BOOL ok = WriteFile(file, data, bytes, &done, nullptr);
  written = ok ? done : 0;
  return ok != 0;
}

}  // namespace cssfilter::platform
