// The conversion object of one export call: checks and locks the host document, prepares
// the output (a file handle, or a growing memory block), has the style records turned into
// rules written as CSS text, and delivers the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "export/text_outputs.h"
#include "export/write_rules.h"
#include "format/layout.h"
#include "platform/file_output.h"
#include "platform/global_memory.h"

namespace cssfilter {

class Exporter {
 public:
  // Stores the call's arguments; none is examined yet. `file` is the handle the text is
  // written to, or platform::invalidFileHandle() for memory output through `textOut`.
  // `byteCountOut` and `reserved4` are optional. Reads the screen's horizontal resolution.
  Exporter(platform::GlobalHandle document, platform::FileHandle file, platform::GlobalHandle* textOut,
           void* reserved4, std::uint32_t* byteCountOut);
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // The whole export; throws FilterFailure with the result code on failure. Out-pointers
  // are written only at the very end of a successful run.
  void run();
  // Unlocks the document and frees an output block not handed over. Never throws; may run
  // more than once. The destructor does the same.
  void release() noexcept;
  ~Exporter() { release(); }

 private:
  void open();
  bool memoryOutput() const { return file_ == platform::invalidFileHandle(); }

  platform::GlobalHandle document_;
  platform::FileHandle file_;
  platform::GlobalHandle* textOut_;
  void* reserved_;
  std::uint32_t* byteCountOut_;
  const void* documentData_ = nullptr;
  std::size_t documentSize_ = 0;
  // The document's header as it was read, once, from the locked block.
  std::array<unsigned char, layout::ExportHeader::size> headerBytes_{};
  FileOutput fileOutput_;
  MemoryOutput memoryOutput_;
  int screenDpi_;
  CssWriter writer_;  // into one of the two outputs
};

}  // namespace cssfilter
