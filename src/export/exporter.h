// The conversion object of one export call: checks and locks the host document, prepares
// the output (a file handle, or a growing memory block), has the style records turned into
// rules and the rules into CSS text, and delivers the result.
#pragma once

#include <cstdint>

#include "platform/file_output.h"
#include "platform/global_memory.h"

namespace cssfilter {

class Exporter {
 public:
  Exporter(platform::GlobalHandle document, platform::FileHandle file, platform::GlobalHandle* textOut,
           void* reserved4, std::uint32_t* byteCountOut);
  ~Exporter();
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // The whole export; throws FilterFailure with the result code on failure.
  void run();
  // Unlocks the document and frees an output block not handed over. Never throws.
  void release() noexcept;
};

}  // namespace cssfilter
