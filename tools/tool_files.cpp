// Reading and writing the tool's files on POSIX systems and on Windows.
#include "tool_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "cssfilter/cssfilter.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cssfilter::tool {
namespace {

namespace fs = std::filesystem;

// The system's reason in lower case, as every message of the tool is.
std::string systemReason(int code) {
  std::string reason = std::strerror(code);
  if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && !(reason[1] >= 'A' && reason[1] <= 'Z'))
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

// Fills both fields and returns false, so a caller can report a failure and leave in one `return
// fail(...)`.
bool fail(FileError& error, const std::string& path, int code) {
  error = {path, systemReason(code)};
  return false;
}

bool tooLarge(FileError& error, const std::string& path) {
  error = {path, "larger than the " + std::to_string(kMostInputBytes >> 20) + " MiB (" +
                     std::to_string(kMostInputBytes) + " bytes) that the tool reads"};
  return false;
}

// Reads to the end or to one byte past the bound, whichever comes first.
bool readStream(std::FILE* file, std::vector<unsigned char>& bytes, std::size_t spare) {
  constexpr std::size_t kPiece = 1 << 16;
  std::size_t count = 0;
  do {
    // Doubling, but never past what the bound lets the input reach.
    if (bytes.capacity() - bytes.size() < kPiece + spare)
      bytes.reserve(std::min(2 * bytes.size(), kMostInputBytes) + kPiece + spare);
    const std::size_t filled = bytes.size();
    bytes.resize(filled + kPiece);
    count = std::fread(bytes.data() + filled, 1, kPiece, file);
    bytes.resize(filled + count);
  } while (count != 0 && bytes.size() <= kMostInputBytes);
  return std::ferror(file) == 0;
}

// Writes all of `data` to the open descriptor; false with errno set otherwise.
bool writeAll(int descriptor, const unsigned char* data, std::size_t size) {
  while (size != 0) {
    const std::size_t piece = size < (std::size_t{1} << 30) ? size : std::size_t{1} << 30;
#ifdef _WIN32
    const int written = _write(descriptor, data, static_cast<unsigned>(piece));
#else
    const ssize_t written = ::write(descriptor, data, piece);
    if (written < 0 && errno == EINTR) continue;
#endif
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes and flushes a stream; false with errno set when any byte does not reach it.
bool writeStream(std::FILE* file, const unsigned char* data, std::size_t size) {
  errno = 0;
  if (size != 0 && std::fwrite(data, 1, size, file) != size) return false;
  return std::fflush(file) == 0;
}

// The file a name stands for: a symbolic link followed to its final target (which need not
// exist yet), anything else as it is.
fs::path resolvedTarget(const fs::path& path, std::error_code& ec) {
  fs::path target = path;
  for (int links = 0; links < 40; ++links) {
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec || !fs::is_symlink(status)) {
      ec.clear();
      return target;
    }
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) return target;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return target;
}

bool isReadOnly(const fs::path& target, fs::perms permissions) {
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((permissions & kWrite) == fs::perms::none) return true;
#ifdef _WIN32
  (void)target;
  return false;
#else
  return access(target.c_str(), W_OK) != 0 && errno == EACCES;
#endif
}

// A new file beside the target, opened for writing only by this process: ".cssfilter-"
// and six random characters, short so that any valid target name leaves room for it.
int createTemporary(const fs::path& folder, std::string& name) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    name = (folder / (".cssfilter-" + suffix)).string();
#ifdef _WIN32
    const int descriptor =
        _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int descriptor = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Gives the temporary file the permissions (and owner) of the file it replaces, or those
// of a new file when there is none.
void takePermissions(int descriptor, const fs::path& target, bool replacing) {
#ifdef _WIN32
  (void)descriptor;
  (void)target;
  (void)replacing;
#else
  struct stat old {};
  if (replacing && ::stat(target.c_str(), &old) == 0) {
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
      // Only the owner's group may be given away: the file becomes the writer's own.
    }
    fchmod(descriptor, old.st_mode & 07777);
    return;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
#endif
}

bool replaceFile(const std::string& from, const fs::path& to, bool readOnly) {
#ifdef _WIN32
  // Windows does not rename over a read-only file: the attribute moves to the new file.
  if (readOnly) SetFileAttributesA(to.string().c_str(), FILE_ATTRIBUTE_NORMAL);
  if (MoveFileExA(from.c_str(), to.string().c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    if (readOnly) SetFileAttributesA(to.string().c_str(), FILE_ATTRIBUTE_READONLY);
    return true;
  }
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  if (readOnly) SetFileAttributesA(to.string().c_str(), FILE_ATTRIBUTE_READONLY);
  return false;
#else
  (void)readOnly;
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

int closeDescriptor(int descriptor) {
#ifdef _WIN32
  return _close(descriptor);
#else
  return ::close(descriptor);
#endif
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, FileError& error,
                   std::size_t spare) {
  bytes.clear();
  if (path == "-") {
    if (!readStream(stdin, bytes, spare)) return fail(error, "standard input", errno ? errno : EIO);
    return bytes.size() <= kMostInputBytes || tooLarge(error, "standard input");
  }
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return fail(error, path, EISDIR);
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kMostInputBytes) return tooLarge(error, path);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size) + spare);
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fail(error, path, errno ? errno : ENOENT);
  const bool ok = readStream(file, bytes, spare);
  const int code = errno;
  std::fclose(file);
  if (!ok) return fail(error, path, code ? code : EIO);
  return bytes.size() <= kMostInputBytes || tooLarge(error, path);
}

bool writeWholeFile(const std::string& path, const unsigned char* data, std::size_t size, bool force,
                    FileError& error) {
  if (path == "-") {
    if (!writeStream(stdout, data, size)) return fail(error, "standard output", errno ? errno : EIO);
    return true;
  }
  std::error_code ec;
  const fs::path target = resolvedTarget(fs::path(path), ec);
  if (ec) return fail(error, path, ec.value());
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) return fail(error, path, EISDIR);
  const bool replacing = fs::exists(status);
  if (replacing && !fs::is_regular_file(status)) {
    // A device or a pipe cannot be replaced by a rename: written as it is.
    std::FILE* file = std::fopen(target.string().c_str(), "wb");
    if (file == nullptr) return fail(error, path, errno ? errno : EACCES);
    const bool ok = writeStream(file, data, size);
    const int code = errno;
    std::fclose(file);
    if (!ok) return fail(error, path, code ? code : EIO);
    return true;
  }
  const bool readOnly = replacing && isReadOnly(target, status.permissions());
  if (readOnly && !force) {
    error = {path, "the file is read-only (--force replaces it)"};
    return false;
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary;
  errno = 0;
  const int descriptor = createTemporary(folder, temporary);
  if (descriptor < 0) return fail(error, path, errno ? errno : EEXIST);
  takePermissions(descriptor, target, replacing);
  bool ok = writeAll(descriptor, data, size);
  int code = errno;
  if (closeDescriptor(descriptor) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && !replaceFile(temporary, target, readOnly)) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    return fail(error, path, code ? code : EIO);
  }
  return true;
}

std::string shownName(const std::string& path) {
  constexpr std::size_t kLongest = 80, kKept = 32;
  if (path.size() <= kLongest) return path;
  const auto continues = [&path](std::size_t at) {
    return (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80;
  };
  std::size_t head = kKept, tail = path.size() - kKept;
  while (head > 0 && continues(head)) --head;
  while (tail < path.size() && continues(tail)) ++tail;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < path.size(); ++i) characters += continues(i) ? 0 : 1;
  return path.substr(0, head) + "..." + path.substr(tail) + " (" + std::to_string(characters) +
         " characters)";
}

void prepareStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  signal(SIGXFSZ, SIG_IGN);
#endif
}
std::string libraryDescription() {
#ifdef _WIN32
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&QZ_Import), &module))
    return "(not found)";
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string version = "(no version resource)";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<unsigned char> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (size != 0 && GetFileVersionInfoA(path, 0, size, data.data()) &&
      VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) && info != nullptr)
    version = std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
              std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
              std::to_string(HIWORD(info->dwFileVersionLS));
  return version + " (" + path + ")";
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&QZ_Import), &info) == 0 || info.dli_fname == nullptr)
    return "(not found)";
  std::error_code ec;
  const fs::path file = fs::canonical(info.dli_fname, ec);
  const std::string name = ec ? std::string(info.dli_fname) : file.string();
  // A versioned shared library carries its version in its file name: libcssfilter.so.1.0.0.
  const std::string base = fs::path(name).filename().string();
  const std::size_t so = base.find(".so.");
  const std::string version =
      so == std::string::npos ? "(version not in the file name)" : base.substr(so + 4);
  return version + " (" + name + ")";
#endif
}

}  // namespace cssfilter::tool
