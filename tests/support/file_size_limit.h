// While alive, writes of this process stop at a file size limit: a write that crosses it
// writes only the bytes below it, so tests can reach the short-write path of file output.
// Only some systems offer such a limit; elsewhere available() is false and the test skips.
#pragma once

#include <cstdint>

namespace cssfilter::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool available() const { return available_; }

 private:
  bool available_ = false;
  std::uint64_t previousSoft_ = 0;
  void* previousHandler_ = nullptr;
};

}  // namespace cssfilter::testing
