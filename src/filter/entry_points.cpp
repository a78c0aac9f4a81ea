// The exported functions. Each conversion runs in the call frame; GetFilterInfo only
// reports fixed values.
#include <cstring>

#include "cssfilter/cssfilter.h"
#include "export/exporter.h"
#include "filter/call_frame.h"
#include "format/byte_view.h"
#include "format/layout.h"
#include "import/importer.h"
#include "platform/probe.h"

extern "C" {

// The caller announces its record's size in the first four bytes. The answer is built in a local
// record and copied out cut to that size, so a caller with a shorter record gets only the leading
// bytes.
CSSFILTER_API void CSSFILTER_CALL GetFilterInfo(FilterInfo* info) {
  using cssfilter::platform::isBadReadPtr;
  using cssfilter::platform::isBadWritePtr;
  if (info == nullptr || isBadReadPtr(info, 4)) return;
  std::uint32_t size;
  std::memcpy(&size, info, 4);
  // Reading the copied bytes as little-endian gives the same size on a machine of either byte
  // order.
  size = cssfilter::loadLittleEndian<std::uint32_t>(reinterpret_cast<const unsigned char*>(&size));
  using Info = cssfilter::layout::FilterInfo;
  const std::uint32_t count = size < Info::size ? size : std::uint32_t{Info::size};
  // A size of 0 to 3 could not hold even the size field, so the caller's memory stays untouched.
  if (count < 4 || isBadWritePtr(info, count)) return;

  unsigned char record[Info::size] = {};
  const cssfilter::MutableByteView view(record, sizeof record);
  // Reports the bytes actually filled, which may be fewer than the caller announced.
  view.write<Info::Size>(count);
  view.write<Info::MinVersion>(cssfilter::layout::kMinVersion);
  view.write<Info::MaxVersion>(cssfilter::layout::kMaxVersion);
  view.write<Info::HostValue1>(cssfilter::layout::kInfoHostValue1);
  view.write<Info::HostValue2>(cssfilter::layout::kInfoHostValue2);
  std::memcpy(info, record, count);
}

// The reserved arguments are ignored, as the header says.
CSSFILTER_API FilterError CSSFILTER_CALL QZ_Import(void* /*reserved1*/, void* /*reserved2*/,
                                                   const void* cssText, HGLOBAL* styleDocumentOut,
                                                   void* /*reserved5*/, void* /*reserved6*/) {
  return cssfilter::runConversion<cssfilter::Importer>(cssText, styleDocumentOut);
}

CSSFILTER_API FilterError CSSFILTER_CALL QZ_Export(HGLOBAL styleDocument, HANDLE file, HGLOBAL* textOut,
                                                   void* reserved4, uint32_t* byteCountOut) {
  // For five bytes of text in memory output, the block holds six with its zero byte, but the
  // reported count is 5.
  return cssfilter::runConversion<cssfilter::Exporter>(styleDocument, file, textOut, reserved4, byteCountOut);
}

}  // extern "C"
