// On Linux a memory file sealed against writes: its size may still change, its data may
// not. Windows has no handle that may set the end of a file but not write to it.
#include "support/unwritable_file.h"

#include <cstdint>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cssfilter::testing {

#if defined(__linux__)

UnwritableFile::UnwritableFile() : handle_(platform::invalidFileHandle()) {
  const int descriptor = memfd_create("cssfilter-sealed", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  if (descriptor < 0) return;
  if (fcntl(descriptor, F_ADD_SEALS, F_SEAL_WRITE) != 0) {
    close(descriptor);
    return;
  }
  handle_ = reinterpret_cast<platform::FileHandle>(static_cast<std::intptr_t>(descriptor));
}

UnwritableFile::~UnwritableFile() {
  if (available()) close(static_cast<int>(reinterpret_cast<std::intptr_t>(handle_)));
}

#else

UnwritableFile::UnwritableFile() : handle_(platform::invalidFileHandle()) {}
UnwritableFile::~UnwritableFile() = default;

#endif

}  // namespace cssfilter::testing
