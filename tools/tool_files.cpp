// Reading and writing the tool's files on POSIX systems and on Windows.
#include "tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cssfilter/cssfilter.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace cssfilter::tool {
namespace {

namespace fs = std::filesystem;

std::string systemReason(int code) { return std::strerror(code); }

// Fills both fields and returns false, so a caller can report a failure and leave in one `return
// fail(...)`.
bool fail(FileError& error, const std::string& path, int code) {
  error = {path, systemReason(code)};
  return false;
}

// Appends in chunks of up to 64 KiB. `fread` returns 0 both at the end and on an error, so
// `ferror` decides the result; bytes read before an error stay in `bytes`.
bool readStream(std::FILE* file, std::vector<unsigned char>& bytes) {
  unsigned char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) != 0)
    bytes.insert(bytes.end(), buffer, buffer + count);
  return std::ferror(file) == 0;
}

// Writes and flushes; false with errno set when any byte does not reach the file.
bool writeStream(std::FILE* file, const std::vector<unsigned char>& bytes) {
  // Cleared so that callers, which use EIO when the code is 0, don't report a value left by an
  // earlier call.
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
  // Buffered bytes may only meet a full disk here, so success is not known before the flush.
  return std::fflush(file) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  // Callers take the reason from errno, which `MoveFileExA` does not set, so its error is mapped
  // to one of two codes.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

int processId() {
#ifdef _WIN32
  return static_cast<int>(GetCurrentProcessId());
#else
  return static_cast<int>(getpid());
#endif
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, FileError& error) {
  bytes.clear();
  if (path == "-") {
    if (!readStream(stdin, bytes)) return fail(error, "standard input", errno ? errno : EIO);
    return true;
  }
  std::error_code ec;
  // On POSIX systems opening a directory for reading can succeed and fail only at the read;
  // checking first names the reason early.
  if (fs::is_directory(path, ec)) return fail(error, path, EISDIR);
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fail(error, path, errno ? errno : ENOENT);
  const bool ok = readStream(file, bytes);
  // Saved before `fclose`, which may change errno.
  const int code = errno;
  std::fclose(file);
  if (!ok) return fail(error, path, code ? code : EIO);
  return true;
}

bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, FileError& error) {
  if (path == "-") {
    if (!writeStream(stdout, bytes)) return fail(error, "standard output", errno ? errno : EIO);
    return true;
  }
  std::error_code ec;
  // The `error_code` overload does not throw. For a missing file `exists` is false, so a new file
  // takes the temporary-file path below.
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return fail(error, path, EISDIR);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe cannot be replaced by a rename: written as it is.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail(error, path, errno ? errno : EACCES);
    const bool ok = writeStream(file, bytes);
    const int code = errno;
    std::fclose(file);
    if (!ok) return fail(error, path, code ? code : EIO);
    return true;
  }

  const fs::path target(path);
  // A bare name such as `out.css` has an empty parent path, so "." stands in. Sharing the target's
  // folder keeps the rename within one directory.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary;
  std::FILE* file = nullptr;
  // For `out.css` and process 4242 the first name is `.out.css.cssfilter-4242-0.tmp`. A name
  // already taken moves on to the next number, a failed open ends at once, and 100 taken names
  // give EEXIST.
  for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
    temporary = (folder / ("." + target.filename().string() + ".cssfilter-" + std::to_string(processId()) +
                           "-" + std::to_string(attempt) + ".tmp"))
                    .string();
    if (fs::exists(temporary, ec)) continue;
    errno = 0;
    file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return fail(error, path, errno ? errno : EACCES);
  }
  if (file == nullptr) return fail(error, path, EEXIST);
  bool ok = writeStream(file, bytes);
  int code = errno;
  // Closing can still report a write error. `&& ok` keeps the code of an earlier failure, while
  // the file is closed either way.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    code = errno;
  }
  // Runs only after the close, since Windows normally refuses to move a file that is still open.
  if (ok && !replaceFile(temporary, path)) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    return fail(error, path, code ? code : EIO);
  }
  return true;
}

void prepareStreams() {
#ifdef _WIN32
  // Text mode would translate line endings, which corrupts UTF-16, and would treat Ctrl-Z as the
  // end of input.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  // The signal's default action ends the process; ignored, the write fails with EFBIG and
  // `writeWholeFile` can remove its temporary file.
  signal(SIGXFSZ, SIG_IGN);
#endif
}

std::string libraryDescription() {
#ifdef _WIN32
  HMODULE module = nullptr;
  // Finds the module by an address inside it. The reference count is unchanged, so no
  // `FreeLibrary` is due.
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
  // Each half holds two 16-bit numbers: 0x00010002 and 0x00030004 give "1.2.3", the fourth number
  // being left out. With size 0 the fallback text stays.
  if (size != 0 && GetFileVersionInfoA(path, 0, size, data.data()) &&
      VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) && info != nullptr)
    version = std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
              std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
              std::to_string(HIWORD(info->dwFileVersionLS));
  return version + " (" + path + ")";
#else
  Dl_info info{};
  // `dladdr` returns 0 on failure, not on success.
  if (dladdr(reinterpret_cast<void*>(&QZ_Import), &info) == 0 || info.dli_fname == nullptr)
    return "(not found)";
  std::error_code ec;
  // Follows symbolic links, so a short link name leads to the file whose name has the full
  // version; on failure the loader's name is used.
  const fs::path file = fs::canonical(info.dli_fname, ec);
  const std::string name = ec ? std::string(info.dli_fname) : file.string();
  // A versioned shared library carries its version in its file name: libcssfilter.so.1.0.0.
  const std::string base = fs::path(name).filename().string();
  // In `libcssfilter.so.1.0.0` the match is at 12, and skipping its four characters leaves
  // "1.0.0".
  const std::size_t so = base.find(".so.");
  const std::string version =
      so == std::string::npos ? "(version not in the file name)" : base.substr(so + 4);
  return version + " (" + name + ")";
#endif
}

}  // namespace cssfilter::tool
