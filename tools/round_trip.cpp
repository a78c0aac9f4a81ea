// The round trip through the library's C interface.
#include "round_trip.h"

#include <cstring>
#include <memory>

#include "cssfilter/cssfilter.h"
#include "style_document.h"
#include "text_encoding.h"

namespace cssfilter::tool {
namespace {

// Sends CSS text through QZ_Import and QZ_Export in memory and returns what comes back.
// prepareCssText makes the import's input, wrapRecords turns the imported records into the
// document the export reads, and blockText copies bytes out of the global memory blocks.
// OwnedBlock frees those blocks when roundTripText returns, so the result has to be a copy.
struct FreeBlock {
  void operator()(void* handle) const { GlobalFree(handle); }
};
using OwnedBlock = std::unique_ptr<void, FreeBlock>;

std::string blockText(HGLOBAL handle, std::size_t count) {
  const void* data = GlobalLock(handle);
  if (data == nullptr) return {};
  const std::size_t size = GlobalSize(handle);
  // GlobalSize can be larger than the size once asked for, so `count` gives the real length; a
  // count beyond the block is cut, 10 on a block of 8 giving 8 bytes.
  std::string text(static_cast<const char*>(data), count < size ? count : size);
  GlobalUnlock(handle);
  return text;
}

}  // namespace

std::string roundTripText(const std::string& css) {
  const PreparedText text = prepareCssText(Bytes(css.begin(), css.end()), Encoding::Auto);
  if (!text.error.empty()) return {};
  HGLOBAL imported = nullptr;
  if (QZ_Import(nullptr, nullptr, text.bytes.data(), &imported, nullptr, nullptr) != FILTER_OK) return {};
  const OwnedBlock importedBlock(imported);
  const std::string records = blockText(imported, GlobalSize(imported));
  Bytes wrapped;
  std::string error;
  if (!wrapRecords(ByteView(reinterpret_cast<const unsigned char*>(records.data()), records.size()), wrapped,
                   error))
    return {};
  const OwnedBlock input(GlobalAlloc(GMEM_MOVEABLE, wrapped.size()));
  if (!input) return {};
  void* data = GlobalLock(input.get());
  if (data == nullptr) return {};
  std::memcpy(data, wrapped.data(), wrapped.size());
  GlobalUnlock(input.get());
  HGLOBAL output = nullptr;
  std::uint32_t byteCount = 0;
  if (QZ_Export(input.get(), INVALID_HANDLE_VALUE, &output, nullptr, &byteCount) != FILTER_OK) return {};
  const OwnedBlock outputBlock(output);
  return blockText(output, byteCount);
}

}  // namespace cssfilter::tool
