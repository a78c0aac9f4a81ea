// Writes the seed documents of the export fuzz targets into the directory given on the
// command line. The seeds are committed as files under fuzz/corpus/export; run this again
// (target make_export_seeds, not part of the default build) only to change them.
#include <cstdio>
#include <fstream>
#include <string>

#include "seed_documents.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  bool ok = true;
  for (const auto& seed : cssfilter::fuzz::seedDocuments()) {
    const std::string path = std::string(argv[1]) + "/" + seed.fileName;
    const auto& bytes = seed.document.bytes;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
