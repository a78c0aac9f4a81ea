// The export driver and its output.
#include "export/exporter.h"

#include <algorithm>
#include <cstring>

#include "export/build_rules.h"
#include "format/export_form.h"
#include "format/filter_failure.h"
#include "format/layout.h"
#include "platform/probe.h"
#include "platform/user_interface.h"

namespace cssfilter {
namespace {

constexpr unsigned kOutputFlags = platform::kGlobalMoveable | platform::kGlobalZeroInit;
// The resolution used when the screen cannot be asked: 0 would write every border as 0px.
constexpr int kDefaultScreenDpi = 96;
constexpr std::size_t kReservedProbeBytes = 514;
// The memory block grows ahead of the text and is cut to the text's size once at the end;
// the caller sees only the final block. Its first growth makes it as large as the host's
// document, and at least this size; a text that outgrows that doubles it. Growing it by
// exactly each flush would copy the whole text again at every flush where the system
// moves the block, which makes a long export quadratic in its length; and growing it by
// doubling from 64 KiB copied the text of a 64,000-style export about once more under
// Wine, a byte at a time, into fresh memory each time: 16 times the styles took 19.4 times
// as long there (16.3 sized from the document). A record's text is rarely longer than the
// record (the styles of a 64,000-style document give 0.79 bytes of text per byte), and
// the block is never more than the document the host already holds.
constexpr std::size_t kFirstOutputCapacity = 64 * 1024;
// The byte count reported to the host is 32 bits wide: no text is longer.
constexpr std::size_t kLargestText = UINT32_MAX;

int readScreenDpi() {
  const int dpi = platform::screenPixelsPerInchX();
  return dpi > 0 ? dpi : kDefaultScreenDpi;
}

}  // namespace

Exporter::Exporter(platform::GlobalHandle document, platform::FileHandle file,
                   platform::GlobalHandle* textOut, void* reserved4, std::uint32_t* byteCountOut)
    : document_(document),
      file_(file),
      textOut_(textOut),
      reserved_(reserved4),
      byteCountOut_(byteCountOut),
      screenDpi_(readScreenDpi()),
      writer_(*this) {}

Exporter::~Exporter() { release(); }

void Exporter::run() {
  open();
  // The rest of the host's block is read through this reader only, once.
  DocumentReader document(static_cast<const unsigned char*>(documentData_), documentSize_,
                          headerBytes_.data(), headerBytes_.size());
  buildRules(document, screenDpi_, writer_);
  writer_.flush();
  if (memoryOutput()) {
    trimOutputBlock();
    std::memcpy(textOut_, &outputBlock_, sizeof outputBlock_);
    outputBlock_ = nullptr;  // the caller's from now on
  }
  if (byteCountOut_ != nullptr && !platform::isBadWritePtr(byteCountOut_, sizeof *byteCountOut_))
    std::memcpy(byteCountOut_, &flushedBytes_, sizeof flushedBytes_);
}

void Exporter::open() {
  using layout::ExportHeader;
  if (document_ == nullptr) failWith(FILTER_BAD_INPUT);
  documentSize_ = platform::globalSize(document_);
  if (documentSize_ <= ExportHeader::size) failWith(FILTER_BAD_INPUT);
  documentData_ = platform::globalLock(document_);
  if (documentData_ == nullptr) failWith(FILTER_BAD_INPUT);
  // The header is read once, into the copy the checks and the conversion use.
  std::memcpy(headerBytes_.data(), documentData_, headerBytes_.size());
  const export_form::HeaderFault fault =
      export_form::headerFault(ByteView(headerBytes_.data(), headerBytes_.size()), documentSize_);
  if (fault == export_form::HeaderFault::VersionTooNew) failWith(FILTER_VERSION_TOO_NEW);
  if (fault != export_form::HeaderFault::None) failWith(FILTER_BAD_INPUT);

  if (reserved_ != nullptr && platform::isBadReadPtr(reserved_, kReservedProbeBytes)) reserved_ = nullptr;

  if (!memoryOutput()) {
    // Text already in the file after its current position is not kept, even if the
    // export fails later.
    if (!platform::setEndOfFile(file_)) failWith(FILTER_OUTPUT_FAILED);
    return;
  }
  if (textOut_ != nullptr && platform::isBadWritePtr(textOut_, sizeof *textOut_)) textOut_ = nullptr;
  if (textOut_ == nullptr) failWith(FILTER_OUTPUT_FAILED);
  outputBlock_ = platform::globalAlloc(kOutputFlags, 1);
  if (outputBlock_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  outputCapacity_ = 1;
}

void Exporter::deliver(const char* text, std::uint32_t bytes) {
  const FilterError failure = memoryOutput() ? FILTER_OUT_OF_MEMORY : FILTER_OUTPUT_FAILED;
  // The byte count reported to the host is 32 bits wide.
  if (bytes > UINT32_MAX - flushedBytes_) failWith(failure);

  if (!memoryOutput()) {
    std::uint32_t written = 0;
    if (!platform::writeFile(file_, text, bytes, written) || written != bytes) failWith(FILTER_OUTPUT_FAILED);
  } else {
    const std::size_t needed = std::size_t{flushedBytes_} + bytes + 1;
    if (needed > outputCapacity_) {
      const std::size_t firstCapacity = std::max(kFirstOutputCapacity, std::min(documentSize_, kLargestText));
      const std::size_t capacity = std::max({needed, 2 * outputCapacity_, firstCapacity});
      // On failure the old block stays held and the release frees it.
      const platform::GlobalHandle grown = platform::globalReAlloc(outputBlock_, capacity, kOutputFlags);
      if (grown == nullptr) failWith(FILTER_OUT_OF_MEMORY);
      outputBlock_ = grown;
      outputCapacity_ = capacity;
    }
    outputData_ = platform::globalLock(outputBlock_);
    if (outputData_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
    // The growth is zero-filled and nothing is written beyond the text, so the byte after
    // the text stays zero.
    std::memcpy(static_cast<char*>(outputData_) + flushedBytes_, text, bytes);
    platform::globalUnlock(outputBlock_);
    outputData_ = nullptr;
  }
  flushedBytes_ += bytes;
}

void Exporter::trimOutputBlock() {
  const std::size_t exact = std::size_t{flushedBytes_} + 1;
  if (outputCapacity_ == exact) return;
  const platform::GlobalHandle trimmed = platform::globalReAlloc(outputBlock_, exact, kOutputFlags);
  if (trimmed == nullptr) failWith(FILTER_OUT_OF_MEMORY);
  outputBlock_ = trimmed;
  outputCapacity_ = exact;
}

void Exporter::release() noexcept {
  if (documentData_ != nullptr) {
    platform::globalUnlock(document_);
    documentData_ = nullptr;
  }
  if (outputBlock_ != nullptr) {
    if (outputData_ != nullptr) {
      platform::globalUnlock(outputBlock_);
      outputData_ = nullptr;
    }
    platform::globalFree(outputBlock_);
    outputBlock_ = nullptr;
  }
}

}  // namespace cssfilter
