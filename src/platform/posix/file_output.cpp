// File output off Windows, where the host's file handle is a file descriptor cast to a
// pointer.
#include "platform/file_output.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/fault_injection.h"

namespace cssfilter::platform {
namespace {

// The descriptor behind a handle, or -1 for a value that cannot be one.
int descriptorOf(FileHandle file) {
  const std::intptr_t value = reinterpret_cast<std::intptr_t>(file);
  return value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

}  // namespace

bool setEndOfFile(FileHandle file) {
  const int fd = descriptorOf(file);
  if (fd < 0) return false;
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0) return false;
  int result;
  do {
    result = ftruncate(fd, position);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool writeFile(FileHandle file, const void* data, std::uint32_t bytes, std::uint32_t& written) {
  written = 0;
  const int fd = descriptorOf(file);
  if (fd < 0) return false;
  if (fault::shouldFail(fault::Operation::FileWrite)) return false;
  if (fault::shouldFail(fault::Operation::ShortFileWrite)) bytes /= 2;
  ssize_t result;
  // A signal that arrives before anything is written is not a failure; retrying it is
  // still the one write the caller asked for.
  do {
    result = write(fd, data, bytes);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return false;
  written = static_cast<std::uint32_t>(result);
  return true;
}

}  // namespace cssfilter::platform
