// Runs two builds of the library on the same inputs through the C interface and reports
// the first input on which they differ: in the result code, in which out-pointers were
// written, in any byte of a returned block or of a file, or in the sequence of writes that
// delivered a file. The inputs are the CSS sheets and host documents found in the given
// folders and inputs made by the generators of fuzz/ from a seeded random source.
//
//   compare_runner --ref LIBRARY --new LIBRARY [--cases N] [--seed S] [--save DIR]
//                  [--css DIR]... [--documents DIR]... [--choices DIR]... [--keep-going]
//
// Natively each library runs in a process of its own (two copies of one soname cannot
// share a plain dlopen), forked from this one, and the writes to a file are seen by the
// write function this program exports, which the library's calls bind to. On Windows both
// DLLs load into this process under their own file names and the WriteFile entry of each
// one's import table is pointed at a recording function.
//
// A difference is shrunk (the generator's bytes first, then the input itself), printed,
// saved to the --save folder, and the program exits with 1; with --keep-going it goes on
// and names each later difference in a line, for a run against a reference that differs
// on purpose. Exit code 2 is a usage error.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "generators.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the case being run comes from, for the report of a fault that ends the program.
std::string gOrigin;
using cssfilter::fuzz::Choices;

// ---- Cases and what a call gave ------------------------------------------------------------

enum class Kind : std::uint8_t { Import, Export, Info };

// Export options, as bits of Case::options.
constexpr std::uint8_t kToFile = 1, kNoTextOut = 2, kNoByteCount = 4;
// Import options.
constexpr std::uint8_t kNoDocumentOut = 1, kNoText = 2;

struct Case {
  Kind kind = Kind::Import;
  std::uint8_t options = 0;
  std::uint16_t fileBytesBefore = 0,
                filePosition = 0;  // file output: the file's bytes, where the handle stands
  Bytes input;  // CSS text without its terminating zero, a host document, or the info record's size
};

struct Outcome {
  bool crashed = false;
  std::uint16_t code = 0;
  bool outWritten = false;    // the handle out-pointer
  bool countWritten = false;  // byteCountOut
  std::uint32_t count = 0;
  Bytes block;                // the returned block, or the info record
  std::vector<Bytes> writes;  // each write to the file: the bytes it was asked to write
  std::vector<std::int64_t> written;
  Bytes file;  // the whole file afterwards
  std::int64_t position = 0;
  bool documentChanged = false;
  bool writesUnseen = false;  // a file got text but no write was seen: the recording is broken

  bool operator==(const Outcome&) const = default;
};

#ifndef _WIN32
// Natively cases and outcomes travel between the processes as bytes.
void putU64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putBytes(std::string& out, const Bytes& b) {
  putU64(out, b.size());
  out.append(b.begin(), b.end());
}
struct Reader {
  std::string_view in;
  std::uint64_t u64() {
    std::uint64_t v = 0;
    if (in.size() < sizeof v) return 0;
    std::memcpy(&v, in.data(), sizeof v);
    in.remove_prefix(sizeof v);
    return v;
  }
  Bytes bytes() {
    const std::size_t n = std::min<std::uint64_t>(u64(), in.size());
    Bytes b(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
    in.remove_prefix(n);
    return b;
  }
};

std::string serialised(const Case& c) {
  std::string out;
  putU64(out, static_cast<std::uint64_t>(c.kind));
  putU64(out, c.options);
  putU64(out, c.fileBytesBefore);
  putU64(out, c.filePosition);
  putBytes(out, c.input);
  return out;
}
Case caseFrom(std::string_view in) {
  Reader r{in};
  Case c;
  c.kind = static_cast<Kind>(r.u64());
  c.options = static_cast<std::uint8_t>(r.u64());
  c.fileBytesBefore = static_cast<std::uint16_t>(r.u64());
  c.filePosition = static_cast<std::uint16_t>(r.u64());
  c.input = r.bytes();
  return c;
}
std::string serialised(const Outcome& o) {
  std::string out;
  for (const std::uint64_t v :
       {std::uint64_t{o.crashed}, std::uint64_t{o.code}, std::uint64_t{o.outWritten},
        std::uint64_t{o.countWritten}, std::uint64_t{o.count}, static_cast<std::uint64_t>(o.position),
        std::uint64_t{o.documentChanged}, std::uint64_t{o.writesUnseen}})
    putU64(out, v);
  putBytes(out, o.block);
  putU64(out, o.writes.size());
  for (std::size_t i = 0; i < o.writes.size(); ++i) {
    putBytes(out, o.writes[i]);
    putU64(out, static_cast<std::uint64_t>(o.written[i]));
  }
  putBytes(out, o.file);
  return out;
}
Outcome outcomeFrom(std::string_view in) {
  Reader r{in};
  Outcome o;
  o.crashed = r.u64() != 0;
  o.code = static_cast<std::uint16_t>(r.u64());
  o.outWritten = r.u64() != 0;
  o.countWritten = r.u64() != 0;
  o.count = static_cast<std::uint32_t>(r.u64());
  o.position = static_cast<std::int64_t>(r.u64());
  o.documentChanged = r.u64() != 0;
  o.writesUnseen = r.u64() != 0;
  o.block = r.bytes();
  for (std::uint64_t n = r.u64(); n > 0 && !r.in.empty(); --n) {
    o.writes.push_back(r.bytes());
    o.written.push_back(static_cast<std::int64_t>(r.u64()));
  }
  o.file = r.bytes();
  return o;
}
#endif

// ---- The library's entry points and the platform around a call -----------------------------

#ifdef _WIN32
using Handle = HANDLE;
#else
using Handle = void*;
using PFN_GlobalAlloc = HGLOBAL (*)(unsigned int, size_t);
using PFN_GlobalLock = void* (*)(HGLOBAL);
using PFN_GlobalUnlock = int (*)(HGLOBAL);
using PFN_GlobalSize = size_t (*)(HGLOBAL);
using PFN_GlobalFree = HGLOBAL (*)(HGLOBAL);
#endif

struct Api {
  PFN_QZ_Import import = nullptr;
  PFN_QZ_Export exportText = nullptr;
  PFN_GetFilterInfo info = nullptr;
#ifndef _WIN32
  PFN_GlobalAlloc globalAlloc = nullptr;
  PFN_GlobalLock globalLock = nullptr;
  PFN_GlobalUnlock globalUnlock = nullptr;
  PFN_GlobalSize globalSize = nullptr;
  PFN_GlobalFree globalFree = nullptr;
#endif
};

// The writes made to the watched file while a call runs.
Handle gWatched = nullptr;
std::vector<Bytes>* gWrites = nullptr;
std::vector<std::int64_t>* gWritten = nullptr;

void record(Handle file, const void* data, std::size_t bytes, std::int64_t result) {
  if (file != gWatched || gWrites == nullptr) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  gWrites->emplace_back(p, p + bytes);
  gWritten->push_back(result);
}

#ifdef _WIN32

BOOL WINAPI recordingWriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD done,
                               LPOVERLAPPED overlapped) {
  const BOOL ok = WriteFile(file, data, bytes, done, overlapped);
  record(file, data, bytes, ok ? static_cast<std::int64_t>(done != nullptr ? *done : 0) : -1);
  return ok;
}

// Points the module's import of kernel32's WriteFile at recordingWriteFile.
bool hookWriteFile(HMODULE module) {
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  bool hooked = false;
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name != 0;
       ++imp) {
    if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), "kernel32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "WriteFile") != 0) continue;
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&recordingWriteFile);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      hooked = true;
    }
  }
  return hooked;
}

HGLOBAL allocBlock(const Api&, std::size_t bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }
void* lockBlock(const Api&, HGLOBAL h) { return GlobalLock(h); }
void unlockBlock(const Api&, HGLOBAL h) { GlobalUnlock(h); }
std::size_t blockSize(const Api&, HGLOBAL h) { return GlobalSize(h); }
void freeBlock(const Api&, HGLOBAL h) { GlobalFree(h); }

// A temporary file that each export case starts from afresh.
class OutputFile {
 public:
  OutputFile() {
    char dir[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "cmp", 0, name);
    file_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  }
  ~OutputFile() { CloseHandle(file_); }
  Handle prepare(std::uint16_t bytesBefore, std::uint16_t position) {
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file_);
    const std::string before(bytesBefore, 'x');
    DWORD done = 0;
    WriteFile(file_, before.data(), bytesBefore, &done, nullptr);
    SetFilePointer(file_, std::min(position, bytesBefore), nullptr, FILE_BEGIN);
    return file_;
  }
  void readBack(Outcome& o) {
    LARGE_INTEGER zero{}, at{};
    SetFilePointerEx(file_, zero, &at, FILE_CURRENT);
    o.position = at.QuadPart;
    o.file.resize(GetFileSize(file_, nullptr));
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    DWORD done = 0;
    if (!o.file.empty()) ReadFile(file_, o.file.data(), static_cast<DWORD>(o.file.size()), &done, nullptr);
  }

 private:
  HANDLE file_;
};

#else

HGLOBAL allocBlock(const Api& api, std::size_t bytes) { return api.globalAlloc(GMEM_MOVEABLE, bytes); }
void* lockBlock(const Api& api, HGLOBAL h) { return api.globalLock(h); }
void unlockBlock(const Api& api, HGLOBAL h) { api.globalUnlock(h); }
std::size_t blockSize(const Api& api, HGLOBAL h) { return api.globalSize(h); }
void freeBlock(const Api& api, HGLOBAL h) { api.globalFree(h); }

class OutputFile {
 public:
  OutputFile() : fd_(memfd_create("compare", 0)) {}
  ~OutputFile() { close(fd_); }
  Handle prepare(std::uint16_t bytesBefore, std::uint16_t position) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    const std::string before(bytesBefore, 'x');
    if (pwrite(fd_, before.data(), before.size(), 0) != static_cast<ssize_t>(before.size())) std::abort();
    lseek(fd_, std::min(position, bytesBefore), SEEK_SET);
    return reinterpret_cast<Handle>(static_cast<std::intptr_t>(fd_));
  }
  void readBack(Outcome& o) {
    o.position = lseek(fd_, 0, SEEK_CUR);
    const off_t size = lseek(fd_, 0, SEEK_END);
    o.file.resize(static_cast<std::size_t>(std::max<off_t>(size, 0)));
    if (!o.file.empty() && pread(fd_, o.file.data(), o.file.size(), 0) != static_cast<ssize_t>(o.file.size()))
      std::abort();
  }

 private:
  int fd_;
};

#endif

#ifdef _WIN32
// A read past the text would go unseen here: the program holds both DLLs and cannot
// outlive a fault.
class GuardedCopy {
 public:
  explicit GuardedCopy(const Bytes& bytes) : bytes_(bytes) {}
  const void* data() const { return bytes_.data(); }

 private:
  const Bytes& bytes_;
};
#else
// A copy of `bytes` that ends where an unreadable page begins, so that a call that reads
// past the text's terminator faults, and the comparison sees one build crash.
class GuardedCopy {
 public:
  explicit GuardedCopy(const Bytes& bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (bytes.size() + page - 1) / page;
    length_ = (pages + 1) * page;
    void* const mapping = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    mapping_ = static_cast<std::uint8_t*>(mapping);
    if (mprotect(mapping_ + pages * page, page, PROT_NONE) != 0) std::abort();
    data_ = mapping_ + pages * page - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  GuardedCopy(const GuardedCopy&) = delete;
  GuardedCopy& operator=(const GuardedCopy&) = delete;
  ~GuardedCopy() { munmap(mapping_, length_); }
  const void* data() const { return data_; }

 private:
  std::uint8_t* mapping_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
};
#endif

// The bytes of a block the call handed out, which is then freed.
Bytes takeBlock(const Api& api, HGLOBAL block) {
  Bytes bytes(blockSize(api, block));
  if (const void* p = lockBlock(api, block); p != nullptr && !bytes.empty()) {
    std::memcpy(bytes.data(), p, bytes.size());
    unlockBlock(api, block);
  }
  freeBlock(api, block);
  return bytes;
}

HGLOBAL const kUnwritten = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5EED5EED5EEDull));
constexpr std::uint32_t kCountUnwritten = 0xC0FFEE11u;

Outcome runCase(const Api& api, OutputFile& file, const Case& c) {
  Outcome o;
  switch (c.kind) {
    case Kind::Info: {
      FilterInfo info;
      std::memset(&info, 0xA5, sizeof info);
      std::uint32_t size = 0;
      std::memcpy(&size, c.input.data(), std::min(c.input.size(), sizeof size));
      info.size = size;
      api.info(&info);
      const auto* p = reinterpret_cast<const std::uint8_t*>(&info);
      o.block.assign(p, p + sizeof info);
      return o;
    }
    case Kind::Import: {
      // The terminator alone follows the text: a zero byte, or behind a byte-order mark the
      // zero unit (after an odd number of bytes, the byte that completes the last unit).
      const bool wide = c.input.size() >= 2 && ((c.input[0] == 0xFF && c.input[1] == 0xFE) ||
                                                (c.input[0] == 0xFE && c.input[1] == 0xFF));
      Bytes text = c.input;
      text.insert(text.end(), wide ? 2 + c.input.size() % 2 : 1, 0);
      const GuardedCopy guarded(text);
      HGLOBAL out = kUnwritten;
      o.code = api.import(nullptr, nullptr, (c.options & kNoText) != 0 ? nullptr : guarded.data(),
                          (c.options & kNoDocumentOut) != 0 ? nullptr : &out, nullptr, nullptr);
      o.outWritten = out != kUnwritten;
      if (o.outWritten && out != nullptr) o.block = takeBlock(api, out);
      return o;
    }
    case Kind::Export: {
      HGLOBAL document = allocBlock(api, c.input.size());
      if (document == nullptr) std::abort();
      if (!c.input.empty()) {
        std::memcpy(lockBlock(api, document), c.input.data(), c.input.size());
        unlockBlock(api, document);
      }
      HGLOBAL text = kUnwritten;
      std::uint32_t count = kCountUnwritten;
      const bool toFile = (c.options & kToFile) != 0;
      const Handle handle = toFile ? file.prepare(c.fileBytesBefore, c.filePosition) : INVALID_HANDLE_VALUE;
      gWatched = handle;
      gWrites = &o.writes;
      gWritten = &o.written;
      o.code = api.exportText(document, handle, (c.options & kNoTextOut) != 0 ? nullptr : &text, nullptr,
                              (c.options & kNoByteCount) != 0 ? nullptr : &count);
      gWrites = nullptr;
      o.outWritten = text != kUnwritten;
      if (o.outWritten && text != nullptr) o.block = takeBlock(api, text);
      o.countWritten = count != kCountUnwritten;
      o.count = count;
      if (toFile) {
        file.readBack(o);
        o.writesUnseen = o.code == FILTER_OK && o.writes.empty() &&
                         o.file.size() > std::min(c.filePosition, c.fileBytesBefore);
      }
      const Bytes after = takeBlock(api, document);
      o.documentChanged = after != c.input;
      return o;
    }
  }
  return o;
}

// ---- One library, loaded where it cannot meet the other -------------------------------------

class Library {
 public:
  explicit Library(std::string path) : path_(std::move(path)) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();
  bool start();
  Outcome run(const Case& c);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
#ifdef _WIN32
  Api api_;
  std::unique_ptr<OutputFile> file_;
#else
  pid_t pid_ = -1;
  int socket_ = -1;
#endif
};

#ifdef _WIN32

Library::~Library() = default;

bool Library::start() {
  HMODULE module = LoadLibraryA(path_.c_str());
  if (module == nullptr) return false;
  api_.import =
      reinterpret_cast<PFN_QZ_Import>(reinterpret_cast<void (*)()>(GetProcAddress(module, "QZ_Import")));
  api_.exportText =
      reinterpret_cast<PFN_QZ_Export>(reinterpret_cast<void (*)()>(GetProcAddress(module, "QZ_Export")));
  api_.info = reinterpret_cast<PFN_GetFilterInfo>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "GetFilterInfo")));
  file_ = std::make_unique<OutputFile>();
  return api_.import != nullptr && api_.exportText != nullptr && api_.info != nullptr &&
         hookWriteFile(module);
}

// The library whose call is running, for the report of a fault that ends the program:
// under Wine both DLLs share this process, so a fault of either ends the comparison.
const Library* gRunning = nullptr;

LONG WINAPI reportFault(EXCEPTION_POINTERS* fault) {
  std::fprintf(stdout, "compare: exception 0x%08lx in a call of %s, in %s; the program ends\n",
               fault->ExceptionRecord->ExceptionCode,
               gRunning != nullptr ? gRunning->path().c_str() : "neither", gOrigin.c_str());
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_SEARCH;
}

Outcome Library::run(const Case& c) {
  static const LPTOP_LEVEL_EXCEPTION_FILTER installed = SetUnhandledExceptionFilter(&reportFault);
  (void)installed;
  gRunning = this;
  Outcome o = runCase(api_, *file_, c);
  gRunning = nullptr;
  return o;
}

#else

// Messages between the processes: a 64-bit length, then the bytes.
bool sendMessage(int socket, const std::string& message) {
  std::string framed;
  putU64(framed, message.size());
  framed += message;
  for (std::size_t at = 0; at < framed.size();) {
    const ssize_t n = ::send(socket, framed.data() + at, framed.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool receiveAll(int socket, char* to, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes;) {
    const ssize_t n = recv(socket, to + at, bytes - at, 0);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> receiveMessage(int socket) {
  std::uint64_t length = 0;
  if (!receiveAll(socket, reinterpret_cast<char*>(&length), sizeof length) || length > (1ull << 34))
    return std::nullopt;
  std::string message(length, '\0');
  if (!receiveAll(socket, message.data(), message.size())) return std::nullopt;
  return message;
}

// The process that holds the library: reads cases and answers with outcomes until its
// socket closes.
[[noreturn]] void serve(const std::string& path, int socket) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "compare: %s\n", dlerror());
    _exit(3);
  }
  Api api;
  const auto symbol = [&](const char* name) {
    void* p = dlsym(handle, name);
    if (p == nullptr) {
      std::fprintf(stderr, "compare: %s has no %s\n", path.c_str(), name);
      _exit(3);
    }
    return p;
  };
  api.import = reinterpret_cast<PFN_QZ_Import>(symbol("QZ_Import"));
  api.exportText = reinterpret_cast<PFN_QZ_Export>(symbol("QZ_Export"));
  api.info = reinterpret_cast<PFN_GetFilterInfo>(symbol("GetFilterInfo"));
  api.globalAlloc = reinterpret_cast<PFN_GlobalAlloc>(symbol("GlobalAlloc"));
  api.globalLock = reinterpret_cast<PFN_GlobalLock>(symbol("GlobalLock"));
  api.globalUnlock = reinterpret_cast<PFN_GlobalUnlock>(symbol("GlobalUnlock"));
  api.globalSize = reinterpret_cast<PFN_GlobalSize>(symbol("GlobalSize"));
  api.globalFree = reinterpret_cast<PFN_GlobalFree>(symbol("GlobalFree"));
  OutputFile file;
  while (const std::optional<std::string> message = receiveMessage(socket))
    if (!sendMessage(socket, serialised(runCase(api, file, caseFrom(*message))))) break;
  _exit(0);
}

Library::~Library() {
  if (socket_ >= 0) close(socket_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool Library::start() {
  if (socket_ >= 0) close(socket_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return false;
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    close(pair[0]);
    serve(path_, pair[1]);
  }
  close(pair[1]);
  socket_ = pair[0];
  // The first case proves the library loaded.
  Case probe;
  probe.kind = Kind::Info;
  probe.input = {56, 0, 0, 0};
  return sendMessage(socket_, serialised(probe)) && receiveMessage(socket_).has_value();
}

Outcome Library::run(const Case& c) {
  std::optional<std::string> reply;
  if (sendMessage(socket_, serialised(c))) reply = receiveMessage(socket_);
  if (!reply) {
    Outcome crashed;
    crashed.crashed = true;
    start();  // a fresh process for the next case
    return crashed;
  }
  return outcomeFrom(*reply);
}

#endif

// The write function of this program, which the library natively binds to: it writes
// as the system's does and records the writes made to the watched file.
}  // namespace

#ifndef _WIN32
// Visible in spite of the project's hidden default, so that it is exported.
extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t bytes) {
  const ssize_t result = syscall(SYS_write, fd, data, bytes);
  record(reinterpret_cast<Handle>(static_cast<std::intptr_t>(fd)), data, bytes, result);
  return result;
}
#endif

namespace {

// ---- Inputs ------------------------------------------------------------------------------

// splitmix64: a seeded source of the generators' bytes.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

// The generators' bytes, drawn as they are needed.
class RandomBytes : public cssfilter::fuzz::ByteSource {
 public:
  explicit RandomBytes(std::uint64_t seed) : random_{seed} {}
  std::uint8_t next() override {
    if (left_ == 0) word_ = random_.next(), left_ = 8;
    --left_;
    return static_cast<std::uint8_t>(word_ >> (8 * left_));
  }

 private:
  Random random_;
  std::uint64_t word_ = 0;
  int left_ = 0;
};

// The call's options come from a block of their own ahead of the input's bytes.
constexpr std::size_t kOptionBytes = 8;

// The case the generator makes of `choices`: the call's options, then the input.
Case generatedCase(Kind kind, Choices& choices) {
  Choices options = choices.block(kOptionBytes);
  Case c;
  c.kind = kind;
  if (kind == Kind::Import) {
    if (options.oneIn(50)) c.options |= kNoDocumentOut;
    if (options.oneIn(200)) c.options |= kNoText;
    const std::string text = cssfilter::fuzz::generatedCss(choices);
    c.input.assign(text.begin(), text.end());
  } else {
    if (options.oneIn(2)) {
      c.options |= kToFile;
      if (options.oneIn(3)) {
        c.fileBytesBefore = static_cast<std::uint16_t>(options.below(9000));
        c.filePosition = static_cast<std::uint16_t>(options.below(c.fileBytesBefore + 1u));
      }
    }
    if (options.oneIn(30)) c.options |= kNoTextOut;
    if (options.oneIn(10)) c.options |= kNoByteCount;
    c.input = cssfilter::fuzz::generatedDocument(choices);
  }
  return c;
}

// The case made of these bytes; `used`, when given, receives how many of them it read.
Case generatedCase(Kind kind, const Bytes& bytes, std::size_t* used = nullptr) {
  Choices choices(bytes);
  Case c = generatedCase(kind, choices);
  if (used != nullptr) *used = choices.used();
  return c;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> filesIn(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // A folder that cannot be listed would give no cases and a run that finds "0 differences".
  if (error) {
    std::fprintf(stderr, "compare_runner: cannot list %s: %s\n", folder.c_str(), error.message().c_str());
    std::exit(2);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ---- Comparing, shrinking, reporting ------------------------------------------------------

std::string printable(const Bytes& bytes, std::size_t from, std::size_t length) {
  std::string out;
  for (std::size_t i = from; i < bytes.size() && i < from + length; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

std::string bytesDifference(const char* what, const Bytes& a, const Bytes& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at > 24 ? at - 24 : 0;
  std::ostringstream out;
  out << what << ": " << a.size() << " bytes (reference) and " << b.size()
      << " bytes (new), first difference at " << at << "\n  reference: ..." << printable(a, from, 80)
      << "\n  new:       ..." << printable(b, from, 80);
  return out.str();
}

std::string difference(const Outcome& a, const Outcome& b) {
  std::ostringstream out;
  if (a.crashed != b.crashed)
    return std::string("crashed: ") + (a.crashed ? "the reference" : "the new build");
  if (a.code != b.code) out << "result code " << a.code << " (reference) and " << b.code << " (new)\n";
  if (a.outWritten != b.outWritten)
    out << "handle out-pointer written: " << a.outWritten << " and " << b.outWritten << "\n";
  if (a.countWritten != b.countWritten || a.count != b.count)
    out << "byte count: " << (a.countWritten ? std::to_string(a.count) : "not written") << " and "
        << (b.countWritten ? std::to_string(b.count) : "not written") << "\n";
  if (a.block != b.block) out << bytesDifference("returned block", a.block, b.block) << "\n";
  if (a.writes.size() != b.writes.size())
    out << "writes to the file: " << a.writes.size() << " and " << b.writes.size() << "\n";
  for (std::size_t i = 0; i < a.writes.size() && i < b.writes.size(); ++i) {
    if (a.writes[i] != b.writes[i]) {
      out << bytesDifference(("write " + std::to_string(i + 1)).c_str(), a.writes[i], b.writes[i]) << "\n";
      break;
    }
    if (a.written[i] != b.written[i])
      out << "write " << i + 1 << " returned " << a.written[i] << " and " << b.written[i] << "\n";
  }
  if (a.file != b.file) out << bytesDifference("file", a.file, b.file) << "\n";
  if (a.position != b.position) out << "file position " << a.position << " and " << b.position << "\n";
  if (a.documentChanged != b.documentChanged)
    out << "host document changed: " << a.documentChanged << " and " << b.documentChanged << "\n";
  return out.str();
}

const char* kindName(Kind kind) {
  return kind == Kind::Import ? "QZ_Import" : kind == Kind::Export ? "QZ_Export" : "GetFilterInfo";
}

std::string describe(const Case& c) {
  std::ostringstream out;
  out << kindName(c.kind);
  if (c.kind == Kind::Import) {
    if (c.options & kNoText) out << ", null text";
    if (c.options & kNoDocumentOut) out << ", null out-pointer";
    constexpr std::size_t kShownText = 4096;  // the rest is in the saved file
    out << ", text of " << c.input.size() << " bytes (a zero byte follows):\n  \""
        << printable(c.input, 0, kShownText) << "\"";
    if (c.input.size() > kShownText) out << "\n  ... (" << c.input.size() - kShownText << " bytes more)";
  } else if (c.kind == Kind::Export) {
    if (c.options & kToFile)
      out << ", to a file of " << c.fileBytesBefore << " bytes at position "
          << std::min(c.filePosition, c.fileBytesBefore);
    else
      out << ", to memory";
    if (c.options & kNoTextOut) out << ", null text out-pointer";
    if (c.options & kNoByteCount) out << ", null byte count";
    out << ", document of " << c.input.size() << " bytes (a line like the one before it is a *):";
    bool repeated = false;
    constexpr std::size_t kShown = 4096;  // the rest is in the saved file
    for (std::size_t line = 0; line < c.input.size() && line < kShown; line += 16) {
      const std::size_t end = std::min(line + 16, c.input.size());
      if (line >= 16 && end == line + 16 &&
          std::equal(c.input.begin() + static_cast<std::ptrdiff_t>(line),
                     c.input.begin() + static_cast<std::ptrdiff_t>(end),
                     c.input.begin() + static_cast<std::ptrdiff_t>(line - 16))) {
        if (!repeated) out << "\n  *";
        repeated = true;
        continue;
      }
      repeated = false;
      char at[32];
      std::snprintf(at, sizeof at, "\n  %06zx ", line);
      out << at;
      for (std::size_t i = line; i < end; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", c.input[i]);
        out << hex;
      }
    }
    if (c.input.size() > kShown) out << "\n  ... (" << c.input.size() - kShown << " bytes more)";
  } else {
    out << ", record size " << printable(c.input, 0, 4);
  }
  return out.str();
}

class Comparison {
 public:
  Comparison(Library& reference, Library& candidate) : ref_(reference), new_(candidate) {}

  bool differs(const Case& c) {
    ++runs_;
    const Outcome a = ref_.run(c), b = new_.run(c);
    if (a.writesUnseen || b.writesUnseen) {
      std::fprintf(
          stderr,
          "compare: a file export wrote text that no recorded write holds; the writes are not seen\n");
      std::exit(2);
    }
    lastCode_ = a.crashed ? kCrashed : a.code;
    lastWrites_ = a.writes.size();
    return !(a == b);
  }
  // The result code of the reference in the last case run, or kCrashed.
  static constexpr std::uint16_t kCrashed = 0xFFFF;
  // How many writes delivered the file in the last case run.
  std::size_t lastWrites() const { return lastWrites_; }
  std::uint16_t lastCode() const { return lastCode_; }

  using StillDiffers = std::function<bool(const Bytes&)>;

  // Takes out pieces of `bytes` of `unit` bytes or a multiple, lying at `base` plus a
  // multiple of `unit`, halving their length down to one unit, while `stillDiffers`
  // holds; each try costs one of `budget`.
  static void removePieces(Bytes& bytes, const StillDiffers& stillDiffers, int& budget, std::size_t base = 0,
                           std::size_t unit = 1) {
    if (bytes.size() <= base) return;
    const std::size_t units = (bytes.size() - base + unit - 1) / unit;
    for (std::size_t piece = std::max<std::size_t>(units / 2, 1); budget > 0; piece /= 2) {
      for (std::size_t at = base; at < bytes.size() && budget > 0;) {
        Bytes candidate = bytes;
        candidate.erase(
            candidate.begin() + static_cast<std::ptrdiff_t>(at),
            candidate.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + piece * unit)));
        --budget;
        if (stillDiffers(candidate))
          bytes = std::move(candidate);
        else
          at += piece * unit;
      }
      if (piece == 1) break;
    }
  }

  // Zeroes pieces of `bytes`, halving their length, while `stillDiffers` holds: to a
  // generator a zero is its plainest decision, and in a document a zero field is plain.
  static void zeroPieces(Bytes& bytes, const StillDiffers& stillDiffers, int& budget) {
    for (std::size_t piece = std::max<std::size_t>(bytes.size() / 2, 1); budget > 0; piece /= 2) {
      for (std::size_t at = 0; at < bytes.size() && budget > 0; at += piece) {
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        const auto to = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + piece));
        if (std::all_of(from, to, [](std::uint8_t b) { return b == 0; })) continue;
        Bytes candidate = bytes;
        std::fill(candidate.begin() + (from - bytes.begin()), candidate.begin() + (to - bytes.begin()), 0);
        --budget;
        if (stillDiffers(candidate)) bytes = std::move(candidate);
      }
      if (piece == 1) break;
    }
  }

  // The smallest case found that still shows a difference. A generated case first loses
  // whole statements or records (the blocks of its bytes) and has the rest of its
  // decisions made plain; then the input itself loses what it can.
  Case shrunk(Case c, std::optional<Bytes> choices) {
    int budget = 4000;
    if (choices) {
      std::size_t used = 0;
      generatedCase(c.kind, *choices, &used);
      choices->resize(used);  // the bytes past these were never read
      // Other bytes may make a larger input; only a case no larger than the last is kept.
      std::size_t inputBytes = c.input.size();
      const StillDiffers smaller = [&](const Bytes& b) {
        const Case candidate = generatedCase(c.kind, b);
        if (candidate.input.size() > inputBytes || !differs(candidate)) return false;
        inputBytes = candidate.input.size();
        return true;
      };
      const bool css = c.kind == Kind::Import;
      removePieces(
          *choices, smaller, budget,
          kOptionBytes + (css ? cssfilter::fuzz::kCssHeadBytes : cssfilter::fuzz::kDocumentHeadBytes),
          css ? cssfilter::fuzz::kStatementBytes : cssfilter::fuzz::kRecordBytes);
      zeroPieces(*choices, smaller, budget);
      c = generatedCase(c.kind, *choices);
    }
    const StillDiffers smaller = [&](const Bytes& b) {
      Case candidate = c;
      candidate.input = b;
      return differs(candidate);
    };
    removePieces(c.input, smaller, budget);
    if (c.kind == Kind::Export) zeroPieces(c.input, smaller, budget);
    return c;
  }

  long runs() const { return runs_; }
  Library& reference() { return ref_; }
  Library& candidate() { return new_; }

 private:
  Library& ref_;
  Library& new_;
  long runs_ = 0;
  std::uint16_t lastCode_ = 0;
  std::size_t lastWrites_ = 0;
};

void report(Comparison& comparison, const Case& found, std::optional<Bytes> choices,
            const std::string& origin, const std::string& saveFolder) {
  std::printf("compare: DIFFERENCE in %s\n", origin.c_str());
  std::fflush(stdout);
  const Case c = comparison.shrunk(found, std::move(choices));
  const Outcome a = comparison.reference().run(c), b = comparison.candidate().run(c);
  std::printf("compare: shrunk case: %s\ncompare: what differs:\n%s", describe(c).c_str(),
              difference(a, b).c_str());
  if (!saveFolder.empty()) {
    std::filesystem::create_directories(saveFolder);
    const std::string name = saveFolder + "/difference" + (c.kind == Kind::Import ? ".css" : ".doc");
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.input.data()), static_cast<std::streamsize>(c.input.size()));
    std::printf("compare: the shrunk input is saved as %s\n", name.c_str());
  }
}

// A whole decimal number, all of `text`.
template <typename T>
bool number(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::string refPath, newPath, saveFolder;
  long cases = 1000;
  bool keepGoing = false;
  std::uint64_t seed = 1;
  std::vector<std::string> cssFolders, documentFolders, choiceFolders;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--ref" && hasValue)
      refPath = argv[++i];
    else if (arg == "--new" && hasValue)
      newPath = argv[++i];
    else if (arg == "--cases" && hasValue && number(argv[++i], cases))
      continue;
    else if (arg == "--seed" && hasValue && number(argv[++i], seed))
      continue;
    else if (arg == "--save" && hasValue)
      saveFolder = argv[++i];
    else if (arg == "--css" && hasValue)
      cssFolders.emplace_back(argv[++i]);
    else if (arg == "--documents" && hasValue)
      documentFolders.emplace_back(argv[++i]);
    else if (arg == "--choices" && hasValue)
      choiceFolders.emplace_back(argv[++i]);
    else if (arg == "--keep-going")
      keepGoing = true;
    else {
      std::fprintf(stderr,
                   "usage: %s --ref LIBRARY --new LIBRARY [--cases N] [--seed S] [--save DIR] "
                   "[--css DIR]... [--documents DIR]... [--choices DIR]... [--keep-going]\n",
                   argv[0]);
      return 2;
    }
  }
  if (refPath.empty() || newPath.empty()) {
    std::fprintf(stderr, "compare: --ref and --new are required\n");
    return 2;
  }
  Library reference(refPath), candidate(newPath);
  if (!reference.start() || !candidate.start()) {
    std::fprintf(stderr, "compare: cannot load %s or %s\n", refPath.c_str(), newPath.c_str());
    return 2;
  }
  Comparison comparison(reference, candidate);
  long counts[3] = {};
  std::map<std::uint16_t, long> codes[3];  // how often each result code came, per kind
  long fileExports = 0, severalWrites = 0, differences = 0;
  // Whether to stop: after the first difference, which is shrunk and reported, unless
  // --keep-going asks for every later one as a line of what differs in it.
  const auto check = [&](const Case& c, std::optional<Bytes> choices, const std::string& origin) {
    ++counts[static_cast<int>(c.kind)];
    gOrigin = origin;
    if (comparison.differs(c)) {
      if (differences++ == 0)
        report(comparison, c, std::move(choices), origin, saveFolder);
      else {
        const std::string what = difference(comparison.reference().run(c), comparison.candidate().run(c));
        std::printf("compare: difference %ld, in %s: %s\n", differences, origin.c_str(),
                    what.substr(0, what.find('\n')).c_str());
      }
      return !keepGoing;
    }
    ++codes[static_cast<int>(c.kind)][comparison.lastCode()];
    if (c.kind == Kind::Export && (c.options & kToFile) != 0) {
      ++fileExports;
      if (comparison.lastWrites() > 1) ++severalWrites;
    }
    return false;
  };

  // The information record, for every size a caller may give.
  for (std::uint32_t size = 0; size <= 64; ++size) {
    Case c;
    c.kind = Kind::Info;
    c.input.resize(4);
    std::memcpy(c.input.data(), &size, 4);
    if (check(c, std::nullopt, "the information record of size " + std::to_string(size))) return 1;
  }
  // The sheets and documents of the folders; every document to memory and to a file.
  for (const auto& folder : cssFolders)
    for (const auto& path : filesIn(folder)) {
      Case c;
      c.input = readFile(path);
      if (check(c, std::nullopt, path.string())) return 1;
    }
  for (const auto& folder : documentFolders)
    for (const auto& path : filesIn(folder))
      for (const std::uint8_t options : {std::uint8_t{0}, kToFile}) {
        Case c;
        c.kind = Kind::Export;
        c.options = options;
        c.input = readFile(path);
        if (check(c, std::nullopt, path.string())) return 1;
      }
  // Generator inputs kept as seeds go through both generators.
  for (const auto& folder : choiceFolders)
    for (const auto& path : filesIn(folder)) {
      const Bytes choices = readFile(path);
      for (const Kind kind : {Kind::Import, Kind::Export})
        if (check(generatedCase(kind, choices), choices, path.string())) return 1;
    }
  // Generated cases, each from its own seed so that any one can be made again alone.
  for (const Kind kind : {Kind::Import, Kind::Export})
    for (long i = 0; i < cases; ++i) {
      const std::uint64_t caseSeed =
          seed * 0x100000001B3ull + static_cast<std::uint64_t>(i) * 2 + (kind == Kind::Export);
      RandomBytes random(caseSeed);
      Bytes drawn;
      Choices choices(random, drawn);
      const Case c = generatedCase(kind, choices);
      if (check(c, drawn,
                std::string("generated ") + kindName(kind) + " case " + std::to_string(i) + " of seed " +
                    std::to_string(seed)))
        return 1;
    }
  for (const Kind kind : {Kind::Import, Kind::Export}) {
    std::printf("compare: %s result codes:", kindName(kind));
    for (const auto& [code, times] : codes[static_cast<int>(kind)])
      if (code == Comparison::kCrashed)
        std::printf(" crashed (both builds) x %ld", times);
      else
        std::printf(" %u x %ld", code, times);
    std::printf("\n");
  }
  std::printf("compare: %ld exports to a file, %ld of them delivered in several writes\n", fileExports,
              severalWrites);
  std::printf("compare: %ld import cases, %ld export cases, %ld information records: %ld differences\n",
              counts[0], counts[1], counts[2], differences);
  return differences == 0 ? 0 : 1;
}
