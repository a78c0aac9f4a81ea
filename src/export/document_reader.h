// The host's document as the export reads it: every byte of the locked block that the
// conversion uses is read from it once, and never again.
#pragma once

#include <cstddef>
#include <vector>

#include "format/byte_view.h"

namespace cssfilter {

class DocumentReader {
 public:
  // The `size` bytes of the block at `host`, whose first `known` bytes the export has read
  // already, as `copied` (its header). Nothing more is read yet.
  DocumentReader(const unsigned char* host, std::size_t size, const unsigned char* copied, std::size_t known);

  std::size_t size() const { return size_; }
  // A copy of the block's first `end` bytes (all of them when it is shorter), for finding
  // the style table. It can grow only until the first read beyond it.
  ByteView beginning(std::size_t end);
  bool beginningIsWhole() const { return beginning_.size() == size_; }
  // Copies the `length` bytes at `offset` into `out`; false, copying nothing, when they do
  // not lie within the block. Reads beyond the copied beginning move forward only: each
  // starts at or after the end of the one before, so that no byte is read twice.
  bool read(std::size_t offset, std::size_t length, unsigned char* out);

 private:
  const unsigned char* host_;
  std::size_t size_;
  std::vector<unsigned char> beginning_;
  std::size_t readEnd_;  // the host's bytes before this offset have been read
};

}  // namespace cssfilter
