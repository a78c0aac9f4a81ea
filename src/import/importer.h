// The conversion object of one import call: decodes the CSS text, reads it, walks every
// selector of every rule in document order, and turns the first selector of each distinct
// name into one style record (StyleConverter over the record writer); then hands the
// finished block to the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/record_writer.h"
#include "import/style_converter.h"
#include "import/written_names.h"
#include "model/flat_stylesheet.h"
#include "platform/global_memory.h"

namespace cssfilter {

class Importer {
 public:
  // Stores the arguments; nothing is examined before run(). QZ_Import's reserved arguments
  // are never used, so they are not passed here.
  Importer(const void* cssText, platform::GlobalHandle* styleDocumentOut);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // The whole import; throws FilterFailure with the result code on failure. On success the
  // block's handle has been stored through styleDocumentOut and belongs to the caller; on
  // failure nothing has been stored there.
  void run();
  // Frees the partly built block and every buffer. Never throws; may run more than once.
  void release() noexcept;

 private:
  // The driver (importer.cpp).
  void decodeInput();
  void reserveRecords();
  // A style's name on its way to the style's record: converted when the style's first
  // selector is reached, and looked up in the written names kNamesAhead styles later, so
  // that the index slot fetched for it meanwhile is at hand. With four million names the
  // index is far larger than the caches, and lookups that waited for their slots took
  // half of the import of 16 MB of names of bytes 0x80-0xFF.
  struct PendingName {
    flat::StyleId style = 0;
    std::u16string wide;     // the name in UTF-16, terminating zero unit included
    bool ascii = false;      // only ASCII characters
    std::uint32_t hash = 0;  // in the written names, for a name that is not ASCII
  };
  static constexpr std::size_t kNamesAhead = 8;

  // Queues the name of the selector's style when it is the style's first, writing the
  // record of the name queued kNamesAhead before it.
  void convertSelector(const flat::Selector& selector);
  // `text` in UTF-16 into `name`; false when it is too long for a record's 16-bit name
  // length (32,767 characters or more).
  bool convertName(std::string_view text, PendingName& name);
  // The record of the oldest queued name, unless a record of that name was written.
  void writeOldestName();

  const void* input_;  // the caller's text, as given; read only by decodeInput
  platform::GlobalHandle* styleDocumentOut_;

  RecordWriter writer_;

  std::unique_ptr<flat::Stylesheet> stylesheet_;

  std::string nameText_;  // the name being converted, zero-terminated for the conversion
  std::array<PendingName, kNamesAhead> pendingNames_;
  std::size_t firstPendingName_ = 0, pendingNameCount_ = 0;

  // The current style's merged declarations. They point into the style sheet rather than
  // copying values, so a long value shared by many selectors costs its length once, and
  // merging per-rule tables keeps each record's cost to the properties of its rules.
  flat::MatchedStyle matched_;
  ReadValues readValues_;

  // Per style: whether the first of its selectors has been reached (then its name is
  // queued, or its record or that of another style of the same UTF-16 name exists, or its
  // name is too long for a record).
  std::vector<bool> styleSeen_;
  // The UTF-16 names written so far that hold a unit from 0x80 or are empty. A text of
  // ASCII characters converts to the same characters in every code page and nothing else
  // converts to those, so two such names are the same name exactly when they are the same
  // style; only the others, which distinct texts may share (a failed conversion gives the
  // empty name), are compared as UTF-16.
  WrittenNames writtenNames_;
};

}  // namespace cssfilter
