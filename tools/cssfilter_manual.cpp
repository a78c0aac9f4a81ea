// cssfilter_manual DIR: writes the tool's manual page and shell completions, made from its
// command table, into DIR as cssfilter.1, cssfilter.bash and _cssfilter. The copies kept in
// tools/manual/ are made with it (the update_manual target), and a test fails when they
// differ from what the table gives.
#include <cstdio>
#include <fstream>
#include <string>

#include "manual.h"

namespace {

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (file) return true;
  std::fprintf(stderr, "cssfilter_manual: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cssfilter_manual DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool written = writeText(folder + "/cssfilter.1", cssfilter::tool::manualPage()) &&
                       writeText(folder + "/cssfilter.bash", cssfilter::tool::bashCompletion()) &&
                       writeText(folder + "/_cssfilter", cssfilter::tool::zshCompletion());
  return written ? 0 : 1;
}
