// The export driver.
#include "export/exporter.h"

#include <cstring>

#include "export/build_rules.h"
#include "format/export_form.h"
#include "format/filter_failure.h"
#include "format/layout.h"
#include "platform/probe.h"
#include "platform/user_interface.h"

namespace cssfilter {
namespace {

// The resolution used when the screen cannot be asked: 0 would write every border as 0px.
constexpr int kDefaultScreenDpi = 96;
constexpr std::size_t kReservedProbeBytes = 514;

int readScreenDpi() {
  const int dpi = platform::screenPixelsPerInchX();
  return dpi > 0 ? dpi : kDefaultScreenDpi;
}

}  // namespace

// An invalid file handle selects memory output. `writer_` keeps a reference to the chosen output,
// so both outputs must stay declared before it, as must `file_`, which memoryOutput() reads here.
Exporter::Exporter(platform::GlobalHandle document, platform::FileHandle file,
                   platform::GlobalHandle* textOut, void* reserved4, std::uint32_t* byteCountOut)
    : document_(document),
      file_(file),
      textOut_(textOut),
      reserved_(reserved4),
      byteCountOut_(byteCountOut),
      fileOutput_(file),
      screenDpi_(readScreenDpi()),
      writer_(memoryOutput() ? static_cast<TextOutput&>(memoryOutput_) : fileOutput_) {}

void Exporter::run() {
  open();
  // The rest of the host's block is read through this reader only, once.
  DocumentReader document(static_cast<const unsigned char*>(documentData_), documentSize_,
                          headerBytes_.data(), headerBytes_.size());
  buildRules(document, screenDpi_, writer_);
  // closeRule() flushes only from 6000 buffered bytes up, so the last rules, up to 5999 bytes, may
  // still wait here. They must be delivered before the block is cut to size and the count is
  // taken.
  writer_.flush();
  if (memoryOutput()) {
    const platform::GlobalHandle text = memoryOutput_.handOver();  // the caller's from now on
    std::memcpy(textOut_, &text, sizeof text);
  }
  // handOver() leaves the count as it was. The zero byte after the text in a memory block is not
  // counted.
  const std::uint32_t bytes = memoryOutput() ? memoryOutput_.deliveredBytes() : fileOutput_.deliveredBytes();
  // An unwritable count pointer is passed over, and the export still succeeds.
  if (byteCountOut_ != nullptr && !platform::isBadWritePtr(byteCountOut_, sizeof *byteCountOut_))
    std::memcpy(byteCountOut_, &bytes, sizeof bytes);
}

void Exporter::open() {
  using layout::ExportHeader;
  if (document_ == nullptr) failWith(FILTER_BAD_INPUT);
  documentSize_ = platform::globalSize(document_);
  // A block holding the header and nothing more is refused too. Passing this check also keeps the
  // header copy below within the block.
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

  // The output is opened after the header checks because opening a file cuts it off: a refused
  // document leaves the host's file as it was.
  if (!memoryOutput()) {
    fileOutput_.open();
    return;
  }
  if (textOut_ != nullptr && platform::isBadWritePtr(textOut_, sizeof *textOut_)) textOut_ = nullptr;
  if (textOut_ == nullptr) failWith(FILTER_OUTPUT_FAILED);
  memoryOutput_.open(documentSize_);
}

// The null `documentData_` keeps a second call, such as the destructor's, from unlocking twice.
// The document is unlocked but not freed.
void Exporter::release() noexcept {
  if (documentData_ != nullptr) {
    platform::globalUnlock(document_);
    documentData_ = nullptr;
  }
  memoryOutput_.release();
}

}  // namespace cssfilter
