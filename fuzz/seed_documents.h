// The export-form documents the export fuzz targets start from: written as seed files by
// make_export_seeds, and built in memory by the structure-aware target, which edits their
// fields.
#pragma once

#include <vector>

#include "support/host_document.h"

namespace cssfilter::fuzz {

struct SeedDocument {
  const char* fileName;
  testing::BuiltDocument document;
};

std::vector<SeedDocument> seedDocuments();

}  // namespace cssfilter::fuzz
