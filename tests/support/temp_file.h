// A temporary file behind the platform's file handles (a HANDLE on Windows, a descriptor
// elsewhere), for tests of file output. Deleted when the object goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_output.h"

namespace cssfilter::testing {

class TempFile {
 public:
  // An empty file, open for reading and writing at position 0.
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  platform::FileHandle handle() const { return handle_; }
  // A second handle on the same file that may only read; closed with the file.
  platform::FileHandle readOnlyHandle();
  // Moves the read-write handle to `offset` bytes from the start.
  void seek(std::uint64_t offset);
  // The read-write handle's position.
  std::uint64_t position() const;
  // Everything in the file now, read through its name.
  std::string contents() const;

 private:
  std::string path_;
  platform::FileHandle handle_ = nullptr;
  platform::FileHandle readOnly_ = nullptr;
};

}  // namespace cssfilter::testing
