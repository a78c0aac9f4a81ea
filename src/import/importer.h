// The conversion object of one import call: decodes the CSS text, parses it, turns every
// distinct selector text into one style record, and hands the finished block to the host.
#pragma once

#include "platform/global_memory.h"

namespace cssfilter {

class Importer {
 public:
  Importer(void* reserved1, void* reserved2, const void* cssText, platform::GlobalHandle* styleDocumentOut,
           void* reserved5, void* reserved6);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // The whole import; throws FilterFailure with the result code on failure.
  void run();
  // Frees the partly built block and every buffer. Never throws.
  void release() noexcept;
};

}  // namespace cssfilter
