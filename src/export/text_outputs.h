// Where an export's text goes: a file the host opened, or a movable global memory block
// that grows ahead of the text and is handed to the caller at the end. Each counts what it
// took, which the host learns as the byte count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "export/write_rules.h"
#include "platform/file_output.h"
#include "platform/global_memory.h"

namespace cssfilter {

// The host's file, written once per delivery at its current position.
class FileOutput final : public TextOutput {
 public:
  explicit FileOutput(platform::FileHandle file) : file_(file) {}
  // Cuts the file off at its current position, so that no text after it is kept even if
  // the export fails later; FILTER_OUTPUT_FAILED when it cannot.
  void open();
  // One write; FILTER_OUTPUT_FAILED when it fails, is short, or the count would pass 32 bits.
  void deliver(const char* text, std::uint32_t bytes) override;
  std::uint32_t deliveredBytes() const { return deliveredBytes_; }

 private:
  platform::FileHandle file_;
  std::uint32_t deliveredBytes_ = 0;
};

// A zero-filled movable block holding the text and a zero byte after it. The block is
// freed on release unless it was handed over.
class MemoryOutput final : public TextOutput {
 public:
  MemoryOutput() = default;
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;
  ~MemoryOutput() override { release(); }

  // A block of one byte, the zero after an empty text; FILTER_OUT_OF_MEMORY when there is
  // none. `documentBytes`, the host document's size, sets the first growth.
  void open(std::size_t documentBytes);
  // The text appended; FILTER_OUT_OF_MEMORY when the block cannot grow or be locked, or
  // the count would pass 32 bits.
  void deliver(const char* text, std::uint32_t bytes) override;
  // Cuts the block to the text and its zero byte, and gives it up: the caller's from now
  // on. FILTER_OUT_OF_MEMORY when it cannot be cut.
  platform::GlobalHandle handOver();
  std::uint32_t deliveredBytes() const { return deliveredBytes_; }
  // Frees a block not handed over, unlocking it first. Never throws; may run more than once.
  void release() noexcept;

 private:
  platform::GlobalHandle block_ = nullptr;
  void* data_ = nullptr;
  std::size_t capacity_ = 0;  // of block_, always more than deliveredBytes_
  std::size_t documentBytes_ = 0;
  std::uint32_t deliveredBytes_ = 0;
};

}  // namespace cssfilter
