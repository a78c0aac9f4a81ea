// Files as the command-line tool uses them: `-` for standard input or output, inputs read
// up to a bound, failures reported with the system's reason, and outputs that appear only
// once complete.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cssfilter::tool {

// A file that could not be read or written: `path` as the user named it and the reason,
// the system's ("no such file or directory") or the tool's, in lower case.
struct FileError {
  std::string path;
  std::string reason;
};

// The most bytes the tool reads from one input: 256 MiB, far beyond any style sheet, so that
// an endless or huge input (/dev/zero) fails at once instead of taking all memory.
inline constexpr std::size_t kMostInputBytes = std::size_t{256} << 20;

// The whole content of `path`, or of standard input for "-", at most kMostInputBytes; the
// buffer has room for `spare` more bytes, so that a terminator added to it does not move
// it. False with `error` set on failure (a directory, a missing or unreadable file, a
// failing read, an input larger than the bound). Running out of memory throws bad_alloc.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, FileError& error,
                   std::size_t spare = 0);

// Writes `size` bytes to `path`, or to standard output for "-". A regular file is written to
// a temporary file beside it (".cssfilter-" and six characters) and renamed over it only
// once every byte is written, so a failure leaves an existing file as it was and no partial
// file behind; the new file keeps the old one's permissions (and owner, where the system
// lets it). A symbolic link is followed: its target is replaced, the link stays. A
// read-only file is refused unless `force`. Other targets (a device, a pipe) are written
// directly.
bool writeWholeFile(const std::string& path, const unsigned char* data, std::size_t size, bool force,
                    FileError& error);
inline bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, bool force,
                           FileError& error) {
  return writeWholeFile(path, bytes.data(), bytes.size(), force, error);
}

// A file name for a message: as it is up to 80 bytes, otherwise its first and last 32 bytes
// (cut between characters) around "..." and its length in characters:
// "/tmp/aaaa...aaaa.css (40000 characters)".
std::string shownName(const std::string& path);

// Prepares the process: binary standard streams, and on POSIX systems a file size limit
// that fails a write (EFBIG) instead of ending the process.
void prepareStreams();

// Where the loaded filter library lives and its version, as far as the system tells.
std::string libraryDescription();

}  // namespace cssfilter::tool
