// Fuzz target for the export: arbitrary bytes as the host document block of QZ_Export with
// memory output, and the document the generator of generators.h makes of them (both forms,
// every field varied, well-formed or malformed). The host's block must come back
// unchanged, and a returned text block must hold the reported number of bytes followed by
// a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "export_text.h"
#include "generators.h"

namespace {

using cssfilter::fuzz::check;

void exportDocument(const std::uint8_t* data, std::size_t size) {
  HGLOBAL document = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size == 0 ? 1 : size);
  check(document != nullptr);
  {
    void* bytes = GlobalLock(document);
    check(bytes != nullptr);
    if (size != 0) std::memcpy(bytes, data, size);
    GlobalUnlock(document);
  }
  // An empty input stands for the smallest block there is; the export refuses it.
  const std::size_t documentBytes = GlobalSize(document);

  HGLOBAL text = nullptr;
  std::uint32_t byteCount = 0xDEADBEEF;
  const FilterError result = QZ_Export(document, INVALID_HANDLE_VALUE, &text, nullptr, &byteCount);
  if (result == FILTER_OK) {
    check(text != nullptr);
    check(GlobalSize(text) >= std::size_t{byteCount} + 1);
    const auto* chars = static_cast<const unsigned char*>(GlobalLock(text));
    check(chars != nullptr);
    check(chars[byteCount] == 0);
    GlobalUnlock(text);
    GlobalFree(text);
  } else {
    check(text == nullptr && byteCount == 0xDEADBEEF);  // no out-pointer written on failure
    check(result == FILTER_BAD_INPUT || result == FILTER_VERSION_TOO_NEW || result == FILTER_BAD_STYLE_NAME);
  }

  check(GlobalSize(document) == documentBytes);
  const void* after = GlobalLock(document);
  check(after != nullptr);
  check(size == 0 || std::memcmp(after, data, size) == 0);
  GlobalUnlock(document);
  GlobalFree(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exportDocument(data, size);
  cssfilter::fuzz::Choices choices({data, size});
  const std::vector<std::uint8_t> generated = cssfilter::fuzz::generatedDocument(choices);
  exportDocument(generated.data(), generated.size());
  return 0;
}
