// Reading whole files and listing directories.
#include "support/file_reading.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace cssfilter::testing {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string readFile(const std::filesystem::path& path) {
  return readWholeFile(path).value_or(std::string());
}

std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& directory,
                                              std::string_view extension, std::error_code& error) {
  std::vector<std::filesystem::path> found;
  // The increment sets error afresh, so a failed type check skips just that entry, while a failed
  // step ends the walk.
  for (std::filesystem::recursive_directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    // The comparison is case-sensitive and sees the last suffix with its dot: "a.min.css" matches
    // ".css", "A.CSS" does not.
    if (it->is_regular_file(error) && (extension.empty() || it->path().extension() == extension))
      found.push_back(it->path());
  }
  // Directory iteration has no specified order.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::filesystem::path> corpusStyleSheets(const std::filesystem::path& directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) return {};
  // A listing error is dropped here, so callers may get a partial list.
  return filesBelow(directory, ".css", error);
}

}  // namespace cssfilter::testing
