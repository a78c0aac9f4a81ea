// Replays fuzz inputs without libFuzzer: every file named on the command line, and every
// file below every directory named there, goes once through LLVMFuzzerTestOneInput, in
// sorted order. This is how CTest runs the seed corpus natively and under Wine.
//
// Exit codes: 0 when at least one input was replayed; 77 (a skipped test for CTest) when
// every path named is missing; 1 when a path cannot be read or holds no input at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
    return 1;
  }
  std::vector<fs::path> inputs;
  int missing = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path path(argv[i]);
    std::error_code error;
    if (!fs::exists(path, error)) {
      std::printf("skipped %s: not found\n", argv[i]);
      ++missing;
      continue;
    }
    if (!fs::is_directory(path, error)) {
      inputs.push_back(path);
      continue;
    }
    const std::vector<fs::path> found = cssfilter::testing::filesBelow(path, {}, error);
    if (error) {
      std::fprintf(stderr, "cannot list %s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  if (inputs.empty()) {
    if (missing == argc - 1) return kSkipped;
    std::fprintf(stderr, "no inputs found\n");
    return 1;
  }
  std::size_t totalBytes = 0;
  for (const auto& path : inputs) {
    const std::optional<std::string> bytes = cssfilter::testing::readWholeFile(path);
    if (!bytes) {
      std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
      return 1;
    }
    // A copy of exactly the file's size, so that a read past the end is caught by the
    // sanitizers as it would be under libFuzzer.
    std::vector<std::uint8_t> exact(bytes->begin(), bytes->end());
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    totalBytes += bytes->size();
  }
  std::printf("replayed %llu inputs, %llu bytes\n", static_cast<unsigned long long>(inputs.size()),
              static_cast<unsigned long long>(totalBytes));
  return 0;
}
