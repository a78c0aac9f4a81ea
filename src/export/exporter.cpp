// The export driver and its output sink.
#include "export/exporter.h"

#include <algorithm>
#include <cstring>

#include "export/build_rules.h"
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
      stylesheet_(std::make_unique<Stylesheet>()) {}

Exporter::~Exporter() { release(); }

void Exporter::run() {
  open();
  buildRules(ByteView(documentData_, documentSize_), screenDpi_, *stylesheet_);
  writeRules(*stylesheet_, *this);
  flush();
  if (memoryOutput()) {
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

  const ByteView document(documentData_, documentSize_);
  header_.version = *document.read<ExportHeader::Version>();
  header_.sectionCount = *document.read<ExportHeader::SectionCount>();
  header_.sectionOffset = *document.read<ExportHeader::SectionOffset>();
  header_.entryCount = *document.read<ExportHeader::EntryCount>();
  header_.entryOffset = *document.read<ExportHeader::EntryOffset>();
  // A newer host's document is reported as such whatever else its header holds.
  if (header_.version > layout::kMaxVersion) failWith(FILTER_VERSION_TOO_NEW);
  if (header_.version < layout::kMinVersion || header_.sectionCount == 0 ||
      header_.sectionOffset < ExportHeader::size)
    failWith(FILTER_BAD_INPUT);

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
}

void Exporter::append(std::string_view piece) {
  if (piece.size() > kBufferSize - bufferedBytes_) flush();
  while (!piece.empty()) {
    if (bufferedBytes_ == kBufferSize) flush();
    const std::size_t part = std::min<std::size_t>(piece.size(), kBufferSize - bufferedBytes_);
    std::memcpy(buffer_.data() + bufferedBytes_, piece.data(), part);
    bufferedBytes_ += static_cast<std::uint32_t>(part);
    piece.remove_prefix(part);
  }
}

void Exporter::flush() {
  if (bufferedBytes_ == 0) return;
  const FilterError failure = memoryOutput() ? FILTER_OUT_OF_MEMORY : FILTER_OUTPUT_FAILED;
  // The byte count reported to the host is 32 bits wide.
  if (bufferedBytes_ > UINT32_MAX - flushedBytes_) failWith(failure);

  if (!memoryOutput()) {
    std::uint32_t written = 0;
    if (!platform::writeFile(file_, buffer_.data(), bufferedBytes_, written) || written != bufferedBytes_)
      failWith(FILTER_OUTPUT_FAILED);
  } else {
    const std::size_t newSize = std::size_t{flushedBytes_} + bufferedBytes_ + 1;
    // On failure the old block stays held and the release frees it.
    const platform::GlobalHandle grown = platform::globalReAlloc(outputBlock_, newSize, kOutputFlags);
    if (grown == nullptr) failWith(FILTER_OUT_OF_MEMORY);
    outputBlock_ = grown;
    outputData_ = platform::globalLock(outputBlock_);
    if (outputData_ == nullptr) failWith(FILTER_OUT_OF_MEMORY);
    // The growth is zero-filled, so the byte after the text stays zero.
    std::memcpy(static_cast<char*>(outputData_) + flushedBytes_, buffer_.data(), bufferedBytes_);
    platform::globalUnlock(outputBlock_);
    outputData_ = nullptr;
  }
  flushedBytes_ += bufferedBytes_;
  bufferedBytes_ = 0;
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
  stylesheet_.reset();
}

}  // namespace cssfilter
