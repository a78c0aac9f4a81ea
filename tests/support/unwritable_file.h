// A file handle that can be cut off at its position but refuses every write, for the
// export's write-failure path. Only some systems offer one; elsewhere the handle is the
// invalid-handle value and the test that needs it skips.
#pragma once

#include "platform/file_output.h"

namespace cssfilter::testing {

class UnwritableFile {
 public:
  UnwritableFile();
  ~UnwritableFile();
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  bool available() const { return handle_ != platform::invalidFileHandle(); }
  platform::FileHandle handle() const { return handle_; }

 private:
  platform::FileHandle handle_;
};

}  // namespace cssfilter::testing
