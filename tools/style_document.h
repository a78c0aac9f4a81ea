// The command-line tool's view of host style documents: a readable listing of an
// import-form document, and the wrapping of its records into the smallest export-form
// document that the export accepts. Both read untrusted bytes through ByteView.
#pragma once

#include <string>
#include <vector>

#include "format/byte_view.h"

namespace cssfilter::tool {

// The listing of an import-form document: the block header, then for every record its
// name, kind, each non-zero header field by name and each attribute entry, one item a line.
// A document that breaks its own layout is listed as far as it holds together; `error`
// then says where it broke, and is empty otherwise.
struct Dump {
  std::string text;
  std::string error;
};
Dump dumpImportDocument(ByteView document);

// An export-form document holding the records of the import-form `document` unchanged:
// the 14-byte header (version 1000), one named section, the style table header with the
// records placed at table offset 48, then the records. Returns false, with `error` set,
// when the import form does not hold together or has more records than a style table can
// count.
bool wrapRecords(ByteView document, std::vector<unsigned char>& wrapped, std::string& error);

}  // namespace cssfilter::tool
