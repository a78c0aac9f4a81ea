// Files as the command-line tool uses them: `-` for standard input or output, failures
// reported with the system's reason, and outputs that appear only once complete.
#pragma once

#include <string>
#include <vector>

namespace cssfilter::tool {

// A file that could not be read or written: `path` as the user named it and the system's
// reason ("No such file or directory").
struct FileError {
  std::string path;
  std::string reason;
};

// The whole content of `path`, or of standard input for "-". Nullopt-like: false with
// `error` set on failure (a directory, a missing or unreadable file, a failing read).
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, FileError& error);

// Writes `bytes` to `path`, or to standard output for "-". A regular file is written to a
// temporary file in the same folder and renamed over `path` only when every byte is written
// and flushed, so a failure leaves an existing file as it was and no partial file behind.
// Other targets (a device, a pipe) are written directly.
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, FileError& error);

// Prepares the process: binary standard streams, and on POSIX systems a file size limit
// that fails a write (EFBIG) instead of ending the process.
void prepareStreams();

// Where the loaded filter library lives and its version, as far as the system tells.
std::string libraryDescription();

}  // namespace cssfilter::tool
