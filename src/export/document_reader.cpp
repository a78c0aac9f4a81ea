// Reading the host's document once.
#include "export/document_reader.h"

#include <algorithm>
#include <cstring>

#include "format/filter_failure.h"

namespace cssfilter {

DocumentReader::DocumentReader(const unsigned char* host, std::size_t size, const unsigned char* copied,
                               std::size_t known)
    : host_(host),
      size_(size),
      beginning_(copied, copied + std::min(known, size)),
      readEnd_(beginning_.size()) {}

ByteView DocumentReader::beginning(std::size_t end) {
  end = std::min(size_, end);
  if (end > beginning_.size()) {
    // Growing it after a read beyond it would read those bytes a second time.
    if (readEnd_ > beginning_.size()) failWith(FILTER_GENERAL_FAILURE);
    beginning_.insert(beginning_.end(), host_ + beginning_.size(), host_ + end);
    readEnd_ = end;
  }
  return ByteView(beginning_.data(), beginning_.size());
}

bool DocumentReader::read(std::size_t offset, std::size_t length, unsigned char* out) {
  if (offset > size_ || length > size_ - offset) return false;
  if (length == 0) return true;
  std::size_t done = 0;
  if (offset < beginning_.size()) {
    done = std::min(length, beginning_.size() - offset);
    std::memcpy(out, beginning_.data() + offset, done);
  }
  if (done < length) {
    // Beyond the beginning every byte comes from the host, once.
    if (offset + done < readEnd_) failWith(FILTER_GENERAL_FAILURE);
    std::memcpy(out + done, host_ + offset + done, length - done);
    readEnd_ = offset + length;
  }
  return true;
}

}  // namespace cssfilter
