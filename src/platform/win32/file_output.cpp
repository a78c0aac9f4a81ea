// File output on Windows, to a handle the host opened.
#include "platform/file_output.h"

#include "platform/fault_injection.h"
#include "platform/win32/windows_api.h"

namespace cssfilter::platform {

// The file is cut or extended at the handle's current file pointer, so position matters before the
// call.
bool setEndOfFile(FileHandle file) { return SetEndOfFile(file) != 0; }

bool writeFile(FileHandle file, const void* data, std::uint32_t bytes, std::uint32_t& written) {
  written = 0;
  if (fault::shouldFail(fault::Operation::FileWrite)) return false;
  // The shortened write still succeeds: 9 bytes asked gives true with `written` at 4, so success
  // alone doesn't prove that everything was written.
  if (fault::shouldFail(fault::Operation::ShortFileWrite)) bytes /= 2;
  DWORD done = 0;
  const BOOL ok = WriteFile(file, data, bytes, &done, nullptr);
  written = ok ? done : 0;
  return ok != 0;
}

}  // namespace cssfilter::platform
