// Host style documents as JSON and back. The field names are the layout's own
// (recordSize, fontHeight, ...); `build` makes the very bytes that `dump --json` described.
#pragma once

#include <string>
#include <vector>

#include "format/byte_view.h"
#include "style_document.h"

namespace cssfilter::tool {

// The JSON text of an import-form or export-form document. False, with `error` set, when
// the document does not hold together, or when it holds bytes this form cannot describe
// (it checks that building the JSON back gives the same bytes).
bool documentToJson(ByteView document, Form form, std::string& json, std::string& error);

// The document that `json` describes. False, with `error` naming the record and the field,
// for text that is not JSON, a field that is unknown, missing where required, of the wrong
// type or out of its range, and sizes that contradict the content.
bool documentFromJson(const std::string& json, Bytes& document, std::string& error);

}  // namespace cssfilter::tool
