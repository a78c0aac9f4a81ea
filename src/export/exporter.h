// The conversion object of one export call: checks and locks the host document, prepares
// the output (a file handle, or a growing memory block), has the style records turned into
// rules and the rules into CSS text, and delivers the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "export/write_rules.h"
#include "model/stylesheet.h"
#include "platform/file_output.h"
#include "platform/global_memory.h"

namespace cssfilter {

class Exporter : public TextSink {
 public:
  static constexpr std::uint32_t kBufferSize = 8000;

  // Stores the call's arguments; none is examined yet. `file` is the handle the text is
  // written to, or platform::invalidFileHandle() for memory output through `textOut`.
  // `byteCountOut` and `reserved4` are optional. Reads the screen's horizontal resolution.
  Exporter(platform::GlobalHandle document, platform::FileHandle file, platform::GlobalHandle* textOut,
           void* reserved4, std::uint32_t* byteCountOut);
  ~Exporter() override;
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // The whole export; throws FilterFailure with the result code on failure. Out-pointers
  // are written only at the very end of a successful run.
  void run();
  // Unlocks the document and frees an output block not handed over. Never throws; may run
  // more than once.
  void release() noexcept;

  // TextSink: the 8000-byte text buffer in front of the file or the memory block.
  void append(std::string_view piece) override;
  std::uint32_t bufferedBytes() const override { return bufferedBytes_; }
  // Delivers the buffered text: one write to the file, or growth of the memory block by
  // exactly the bytes delivered, a zero byte kept after the text.
  void flush() override;

 private:
  struct Header {
    std::uint16_t version = 0;
    std::uint16_t sectionCount = 0;
    std::uint32_t sectionOffset = 0;
    std::uint16_t entryCount = 0;
    std::uint32_t entryOffset = 0;
  };

  void open();
  bool memoryOutput() const { return file_ == platform::invalidFileHandle(); }

  platform::GlobalHandle document_;
  platform::FileHandle file_;
  platform::GlobalHandle* textOut_;
  void* reserved_;
  std::uint32_t* byteCountOut_;
  Header header_;
  const void* documentData_ = nullptr;
  std::size_t documentSize_ = 0;
  platform::GlobalHandle outputBlock_ = nullptr;
  void* outputData_ = nullptr;
  std::uint32_t flushedBytes_ = 0;
  std::uint32_t bufferedBytes_ = 0;
  int screenDpi_;
  std::array<char, kBufferSize> buffer_;
  std::unique_ptr<Stylesheet> stylesheet_;
};

}  // namespace cssfilter
