// Temporary files from CreateFileA on Windows and mkstemp elsewhere.
#include "support/temp_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace cssfilter::testing {

#ifdef _WIN32

namespace {

// Sharing all three kinds of access lets the read-write handle, the read-only handle and the
// stream in contents() be open on the file together.
HANDLE openFile(const std::string& path, DWORD access, DWORD creation) {
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileA failed");
  return h;
}

}  // namespace

TempFile::TempFile() {
  char directory[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  // Passing 0 as the number makes Windows choose a unique name and create the file, which reserves
  // the name.
  if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "csf", 0, name) == 0) {
    throw std::runtime_error("no temporary file name");
  }
  path_ = name;
  // CREATE_ALWAYS accepts the file that already exists under this name and truncates it.
  handle_ = openFile(path_, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
}

TempFile::~TempFile() {
  // Null means that readOnlyHandle() was never called, so there is no second handle to close.
  if (readOnly_ != nullptr) CloseHandle(readOnly_);
  CloseHandle(handle_);
  DeleteFileA(path_.c_str());
}

// Opens the file on the first call and returns the same handle afterwards. The handle has its own
// position, which seek() does not move.
platform::FileHandle TempFile::readOnlyHandle() {
  if (readOnly_ == nullptr) readOnly_ = openFile(path_, GENERIC_READ, OPEN_EXISTING);
  return readOnly_;
}

void TempFile::seek(std::uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN)) throw std::runtime_error("seek failed");
}

std::uint64_t TempFile::position() const {
  // Moving by zero bytes from the current position reports it without changing it.
  LARGE_INTEGER zero{};
  LARGE_INTEGER now{};
  if (!SetFilePointerEx(handle_, zero, &now, FILE_CURRENT)) throw std::runtime_error("tell failed");
  return static_cast<std::uint64_t>(now.QuadPart);
}

#else

namespace {

// The descriptor's number travels in the handle's pointer value, which is never dereferenced;
// handleOf does the reverse.
int descriptorOf(platform::FileHandle handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

platform::FileHandle handleOf(int fd) {
  return reinterpret_cast<platform::FileHandle>(static_cast<std::intptr_t>(fd));
}

}  // namespace

TempFile::TempFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cssfilter-XXXXXX").string();
  // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated copy
  // of the pattern; the final name is read back from it below.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  path_ = name.data();
  handle_ = handleOf(fd);
}

TempFile::~TempFile() {
  if (readOnly_ != nullptr) close(descriptorOf(readOnly_));
  close(descriptorOf(handle_));
  unlink(path_.c_str());
}

platform::FileHandle TempFile::readOnlyHandle() {
  if (readOnly_ == nullptr) {
    // A separate open, unlike dup, gives the descriptor its own offset and access mode.
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open failed");
    readOnly_ = handleOf(fd);
  }
  return readOnly_;
}

void TempFile::seek(std::uint64_t offset) {
  // lseek returns the new offset, so only a negative result means failure; 0 is the start of the
  // file.
  if (lseek(descriptorOf(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
    throw std::runtime_error("seek failed");
}

std::uint64_t TempFile::position() const {
  const off_t now = lseek(descriptorOf(handle_), 0, SEEK_CUR);
  if (now < 0) throw std::runtime_error("tell failed");
  return static_cast<std::uint64_t>(now);
}

#endif

std::string TempFile::contents() const {
  // Opening by name leaves the position of handle_ alone, and binary mode stops Windows from
  // turning CR LF into LF.
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read back the temporary file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cssfilter::testing
