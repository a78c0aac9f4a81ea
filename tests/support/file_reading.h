// Whole files read into memory, and the files below a directory in a fixed order: the
// inputs of the tests, the fuzz replays and the benchmarks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace cssfilter::testing {

// Every byte of the file; nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// The same, with an empty text for a file that cannot be read: for callers whose checks of
// the text then fail on their own.
std::string readFile(const std::filesystem::path& path);

// The regular files anywhere below `directory`, sorted by path; with an `extension` (".css")
// only those that end in it. A directory that cannot be listed sets `error` and gives what
// was found up to then.
std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& directory,
                                              std::string_view extension, std::error_code& error);
// The real-world style sheets: the ".css" files below `directory`, sorted; none when it is
// not a directory.
std::vector<std::filesystem::path> corpusStyleSheets(const std::filesystem::path& directory);

}  // namespace cssfilter::testing
