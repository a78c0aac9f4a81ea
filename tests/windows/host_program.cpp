// Stands in for the host component: loads cssfilter.dll the way the host does and drives
// its entry points with real global memory blocks, real file handles and pages that cannot
// be read or written. Uses only the public header and the Windows API.
//
// Arguments: the exports the DLL must offer, each as NAME=ORDINAL. The conversion checks
// of QZ_Import run only when it is among them.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"

namespace {

int checkCount = 0;
int failureCount = 0;
const char* currentCase = "";

void check(bool ok, const char* condition, int line) {
  ++checkCount;
  if (!ok) {
    ++failureCount;
    std::printf("FAILED [%s] line %d: %s\n", currentCase, line, condition);
  }
}
#define CHECK(condition) check((condition), #condition, __LINE__)

using GetFilterInfoFunction = decltype(&GetFilterInfo);
using ExportFunction = decltype(&QZ_Export);
using ImportFunction = decltype(&QZ_Import);

template <typename Function>
Function asFunction(FARPROC address) {
  // Through the generic function type, which the compiler accepts without a cast warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// ---- Memory the filter must not touch ----------------------------------------------------
// The pages are never given back: the program is short-lived.

std::size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

unsigned char* newPage(DWORD protection) {
  auto* page = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, pageSize(), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  if (page != nullptr && protection != PAGE_READWRITE) VirtualProtect(page, pageSize(), protection, &old);
  return page;
}

// A read-write page directly followed by a no-access page; returns the end of the first.
unsigned char* endOfPageBeforeNoAccess() {
  const std::size_t page = pageSize();
  auto* base =
      static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  VirtualProtect(base + page, page, PAGE_NOACCESS, &old);
  return base + page;
}

// ---- Host documents ----------------------------------------------------------------------

void put16(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<unsigned char>(value & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}
void put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}
std::uint32_t get32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
std::uint16_t get16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

struct Style {
  std::string name;  // ASCII
  std::vector<unsigned char> record;
  std::string css;  // what the export writes for it
};

std::vector<unsigned char> recordWithName(const std::string& name) {
  constexpr std::size_t kHeaderSize = 274;
  std::vector<unsigned char> record(kHeaderSize + 2 * name.size() + 2, 0);
  put32(record, 0, static_cast<std::uint32_t>(record.size()));  // recordSize
  put32(record, 142, 0x40000000);                               // no text colour
  put32(record, 146, 0x80000000);                               // no background colour
  put16(record, 212, 1);                                        // no list
  put16(record, 246, static_cast<std::uint32_t>(2 * name.size() + 2));
  for (std::size_t i = 0; i < name.size(); ++i)
    put16(record, kHeaderSize + 2 * i, static_cast<unsigned char>(name[i]));
  return record;
}

// A centred paragraph style, indented 18pt on the left, with 6pt after it.
Style paragraphStyle(const std::string& name) {
  Style style{name, recordWithName(name), {}};
  put16(style.record, 4, 1);         // paragraph style
  put16(style.record, 150, 0x8000);  // centred
  put16(style.record, 152, 360);     // left indent, twips
  put16(style.record, 160, 120);     // space after, twips
  std::string selector = name;
  for (char& c : selector)
    if (c == ' ') c = '_';
  style.css = selector +
              " {\r\n\ttext-align: center;\r\n\tmargin-left: 18pt;\r\n\tmargin-right: 0pt;"
              "\r\n\tmargin-top: 0pt;\r\n\tmargin-bottom: 6pt;\r\n\tfont-style: normal;\r\n}\r\n";
  return style;
}

// A character style that sets bold only.
Style boldStyle(const std::string& name) {
  Style style{name, recordWithName(name), {}};
  put16(style.record, 4, 2);     // character style
  put16(style.record, 18, 700);  // weight
  put32(style.record, 248, 0x04);
  style.css = name + " {\r\n\tfont-weight: bold;\r\n}\r\n";
  return style;
}

// An export-form document: the 14-byte header, one named section with an empty name and no
// data, and the style table holding the records.
std::vector<unsigned char> documentBytes(const std::vector<Style>& styles, std::uint32_t version = 1000) {
  std::vector<unsigned char> bytes(14 + 10 + 48, 0);
  put16(bytes, 0, version);
  put16(bytes, 2, 1);            // sectionCount
  put32(bytes, 4, 14);           // sectionOffset
  put32(bytes, 14, 0x00020000);  // section tag, name length 0; name unit and data length 0
  const std::size_t table = 24;
  std::size_t recordBytes = 0;
  for (const Style& style : styles) recordBytes += style.record.size();
  put32(bytes, table + 4, static_cast<std::uint32_t>(48 + recordBytes));  // tableLength
  put16(bytes, table + 8, 40);  // baseLength: the first record follows the 48-byte header
  put16(bytes, table + 40, static_cast<std::uint32_t>(styles.size()));
  for (const Style& style : styles) bytes.insert(bytes.end(), style.record.begin(), style.record.end());
  return bytes;
}

std::string cssOf(const std::vector<Style>& styles) {
  std::string css;
  for (const Style& style : styles) css += style.css;
  return css;
}

HGLOBAL newBlock(const std::vector<unsigned char>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  void* data = GlobalLock(block);
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

std::vector<unsigned char> blockBytes(HGLOBAL block) {
  std::vector<unsigned char> bytes(GlobalSize(block));
  const void* data = GlobalLock(block);
  if (data != nullptr) std::memcpy(bytes.data(), data, bytes.size());
  GlobalUnlock(block);
  return bytes;
}

bool unlocked(HGLOBAL block) { return (GlobalFlags(block) & GMEM_LOCKCOUNT) == 0; }

// ---- Files -------------------------------------------------------------------------------

std::string temporaryFile() {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, directory);
  GetTempFileNameA(directory, "css", 0, path);
  return path;
}

void writeWholeFile(const std::string& path, const std::string& content) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
}

std::string readWholeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string content(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
  CloseHandle(file);
  content.resize(read);
  return content;
}

// ---- The cases ---------------------------------------------------------------------------

struct Filter {
  GetFilterInfoFunction getFilterInfo = nullptr;
  ExportFunction exportStyles = nullptr;
  ImportFunction importStyles = nullptr;
};

// Every expected export resolves by name and by ordinal to the same address.
Filter resolveExports(HMODULE library, int argc, char** argv) {
  currentCase = "exports";
  Filter filter;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    CHECK(equals != std::string::npos);
    if (equals == std::string::npos) continue;
    const std::string name = argument.substr(0, equals);
    const WORD ordinal = static_cast<WORD>(std::stoi(argument.substr(equals + 1)));
    FARPROC byName = GetProcAddress(library, name.c_str());
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
    std::printf("export %s: ordinal %u\n", name.c_str(), ordinal);
    CHECK(byName != nullptr);
    CHECK(byName == byOrdinal);
    if (name == "GetFilterInfo") filter.getFilterInfo = asFunction<GetFilterInfoFunction>(byName);
    if (name == "QZ_Export") filter.exportStyles = asFunction<ExportFunction>(byName);
    if (name == "QZ_Import") filter.importStyles = asFunction<ImportFunction>(byName);
  }
  return filter;
}

void filterInfoCases(const Filter& filter) {
  currentCase = "GetFilterInfo";
  // A record larger than 56 bytes: exactly 56 are filled.
  unsigned char large[100];
  std::memset(large, 0xAA, sizeof large);
  large[0] = 100;
  large[1] = large[2] = large[3] = 0;
  filter.getFilterInfo(reinterpret_cast<FilterInfo*>(large));
  unsigned char expected[56] = {};
  expected[0] = 56;
  expected[4] = 900 & 0xFF, expected[5] = 900 >> 8;
  expected[8] = 1400 & 0xFF, expected[9] = 1400 >> 8;
  expected[12] = 1;
  expected[22] = 47;
  CHECK(std::memcmp(large, expected, 56) == 0);
  bool untouched = true;
  for (std::size_t i = 56; i < sizeof large; ++i) untouched = untouched && large[i] == 0xAA;
  CHECK(untouched);

  // 24 bytes right before a no-access page: all 24 are written...
  unsigned char* end = endOfPageBeforeNoAccess();
  unsigned char* edge = end - 24;
  std::memset(edge, 0xAA, 24);
  edge[0] = 24;
  edge[1] = edge[2] = edge[3] = 0;
  filter.getFilterInfo(reinterpret_cast<FilterInfo*>(edge));
  CHECK(get32(edge) == 24 && get32(edge + 8) == 1400 && get16(edge + 22) == 47);
  // ...but a record that claims 56 bytes there is not writable, so nothing is written.
  std::memset(edge, 0xAA, 24);
  edge[0] = 56;
  edge[1] = edge[2] = edge[3] = 0;
  filter.getFilterInfo(reinterpret_cast<FilterInfo*>(edge));
  CHECK(get32(edge) == 56 && get32(edge + 4) == 0xAAAAAAAA);

  // Unreadable and null records: the call returns without touching anything.
  filter.getFilterInfo(reinterpret_cast<FilterInfo*>(newPage(PAGE_NOACCESS)));
  filter.getFilterInfo(nullptr);
  end[-2] = 56;
  end[-1] = 0;
  filter.getFilterInfo(reinterpret_cast<FilterInfo*>(end - 2));  // size field half unreadable
  CHECK(end[-2] == 56 && end[-1] == 0);
}

// One export call; the document is checked to be unchanged and unlocked afterwards, and the
// cursor to be the one that was current before.
FilterError exportDocument(const Filter& filter, HGLOBAL document, HANDLE file, HGLOBAL* textOut,
                           void* reserved4, std::uint32_t* byteCountOut) {
  const std::vector<unsigned char> before =
      document != nullptr ? blockBytes(document) : std::vector<unsigned char>();
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  const FilterError result = filter.exportStyles(document, file, textOut, reserved4, byteCountOut);
  CHECK(GetCursor() == arrow);
  if (document != nullptr) {
    CHECK(unlocked(document));
    CHECK(blockBytes(document) == before);
  }
  return result;
}

void checkTextBlock(HGLOBAL text, const std::string& css) {
  CHECK(text != nullptr);
  if (text == nullptr) return;
  const std::vector<unsigned char> bytes = blockBytes(text);
  CHECK(bytes.size() == css.size() + 1);
  CHECK(!bytes.empty() && bytes.back() == 0);
  CHECK(bytes.size() == css.size() + 1 && std::memcmp(bytes.data(), css.data(), css.size()) == 0);
  CHECK(GlobalFree(text) == nullptr);  // a block the caller owns and can free
}

void memoryExportCases(const Filter& filter) {
  currentCase = "QZ_Export to memory";
  const std::vector<Style> styles = {paragraphStyle("Para 1"), boldStyle("Strong")};
  HGLOBAL document = newBlock(documentBytes(styles));
  HGLOBAL text = nullptr;
  std::uint32_t byteCount = 12345;
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE, &text, nullptr, &byteCount) == FILTER_OK);
  CHECK(byteCount == cssOf(styles).size());
  checkTextBlock(text, cssOf(styles));

  // Text that needs several flushes, so the result block is grown and moved many times.
  currentCase = "QZ_Export to memory, large";
  std::vector<Style> many;
  for (int i = 1; i <= 300; ++i) many.push_back(paragraphStyle("Para " + std::to_string(i)));
  HGLOBAL large = newBlock(documentBytes(many));
  text = nullptr;
  byteCount = 0;
  CHECK(exportDocument(filter, large, INVALID_HANDLE_VALUE, &text, nullptr, &byteCount) == FILTER_OK);
  CHECK(cssOf(many).size() > 40000 && byteCount == cssOf(many).size());
  checkTextBlock(text, cssOf(many));
  GlobalFree(large);

  currentCase = "QZ_Export pointer arguments";
  HGLOBAL* const sentinel = reinterpret_cast<HGLOBAL*>(newPage(PAGE_READWRITE));
  HGLOBAL const untouched = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5EED));
  *sentinel = untouched;
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr) ==
        FILTER_OUTPUT_FAILED);
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE,
                       reinterpret_cast<HGLOBAL*>(newPage(PAGE_NOACCESS)), nullptr,
                       nullptr) == FILTER_OUTPUT_FAILED);
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE,
                       reinterpret_cast<HGLOBAL*>(newPage(PAGE_READONLY)), nullptr,
                       nullptr) == FILTER_OUTPUT_FAILED);
  // The last 4 bytes of a page: too few for the 8-byte handle.
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE,
                       reinterpret_cast<HGLOBAL*>(endOfPageBeforeNoAccess() - 4), nullptr,
                       nullptr) == FILTER_OUTPUT_FAILED);
  // byteCountOut that cannot be written is skipped; reserved4 that cannot be read is ignored.
  text = nullptr;
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE, &text, newPage(PAGE_NOACCESS),
                       reinterpret_cast<std::uint32_t*>(newPage(PAGE_READONLY))) == FILTER_OK);
  checkTextBlock(text, cssOf(styles));
  text = nullptr;
  CHECK(exportDocument(filter, document, INVALID_HANDLE_VALUE, &text, nullptr,
                       reinterpret_cast<std::uint32_t*>(newPage(PAGE_NOACCESS))) == FILTER_OK);
  checkTextBlock(text, cssOf(styles));

  currentCase = "QZ_Export bad documents";
  CHECK(exportDocument(filter, nullptr, INVALID_HANDLE_VALUE, sentinel, nullptr, nullptr) ==
        FILTER_BAD_INPUT);
  HGLOBAL tooNew = newBlock(documentBytes(styles, 1401));
  CHECK(exportDocument(filter, tooNew, INVALID_HANDLE_VALUE, sentinel, nullptr, nullptr) ==
        FILTER_VERSION_TOO_NEW);
  HGLOBAL tooOld = newBlock(documentBytes(styles, 899));
  CHECK(exportDocument(filter, tooOld, INVALID_HANDLE_VALUE, sentinel, nullptr, nullptr) == FILTER_BAD_INPUT);
  CHECK(*sentinel == untouched);  // no failing call wrote the out-pointer
  GlobalFree(tooNew);
  GlobalFree(tooOld);
  GlobalFree(document);
}

void fileExportCases(const Filter& filter) {
  currentCase = "QZ_Export to a file";
  const std::vector<Style> styles = {paragraphStyle("Para 1"), boldStyle("Strong")};
  HGLOBAL document = newBlock(documentBytes(styles));
  const std::string path = temporaryFile();

  // The file is cut off at its position and the text written from there; what stood
  // after the position is longer than the text, so none of it may remain.
  writeWholeFile(path, "0123" + std::string(2000, 'x'));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE);
  SetFilePointer(file, 4, nullptr, FILE_BEGIN);
  std::uint32_t byteCount = 0;
  // textOut is not looked at in file output, even when unusable.
  CHECK(exportDocument(filter, document, file, reinterpret_cast<HGLOBAL*>(newPage(PAGE_NOACCESS)), nullptr,
                       &byteCount) == FILTER_OK);
  CloseHandle(file);
  CHECK(byteCount == cssOf(styles).size());
  CHECK(readWholeFile(path) == "0123" + cssOf(styles));

  // Several writes for a long text.
  std::vector<Style> many;
  for (int i = 1; i <= 300; ++i) many.push_back(paragraphStyle("Para " + std::to_string(i)));
  HGLOBAL large = newBlock(documentBytes(many));
  file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(exportDocument(filter, large, file, nullptr, nullptr, nullptr) == FILTER_OK);
  CloseHandle(file);
  CHECK(readWholeFile(path) == cssOf(many));
  GlobalFree(large);

  // A handle opened for reading cannot be cut off or written.
  currentCase = "QZ_Export to a read-only handle";
  writeWholeFile(path, "keep");
  file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(exportDocument(filter, document, file, nullptr, nullptr, nullptr) == FILTER_OUTPUT_FAILED);
  CloseHandle(file);
  CHECK(readWholeFile(path) == "keep");

  DeleteFileA(path.c_str());
  GlobalFree(document);
}

FilterError importText(const Filter& filter, const void* cssText, HGLOBAL* styleDocumentOut) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  const FilterError result =
      filter.importStyles(nullptr, nullptr, cssText, styleDocumentOut, nullptr, nullptr);
  CHECK(GetCursor() == arrow);
  return result;
}

// The document of p { foo: bar }: one unclassified record named p with no entries.
void checkOneRecordDocument(HGLOBAL document) {
  CHECK(document != nullptr);
  if (document == nullptr) return;
  const std::vector<unsigned char> bytes = blockBytes(document);
  CHECK(bytes.size() >= 294);
  if (bytes.size() < 294) return;
  CHECK(get32(&bytes[0]) == 294 && get32(&bytes[4]) == 16 && get32(&bytes[8]) == 100 &&
        get32(&bytes[12]) == 1);
  const unsigned char* record = &bytes[16];
  CHECK(get32(record) == 278 && get16(record + 4) == 0);
  CHECK(get32(record + 142) == 0x40000000 && get32(record + 146) == 0x50000000);
  CHECK(get16(record + 246) == 4 && get16(record + 274) == 'p' && get16(record + 276) == 0);
  CHECK(GlobalFree(document) == nullptr);
}

void importCases(const Filter& filter) {
  currentCase = "QZ_Import";
  HGLOBAL document = nullptr;
  CHECK(importText(filter, "p { foo: bar }", &document) == FILTER_OK);
  checkOneRecordDocument(document);

  const char16_t wide[] = u"\uFEFFp { foo: bar }";  // UTF-16 little-endian with its mark
  document = nullptr;
  CHECK(importText(filter, wide, &document) == FILTER_OK);
  checkOneRecordDocument(document);

  currentCase = "QZ_Import pointer arguments";
  HGLOBAL* const sentinel = reinterpret_cast<HGLOBAL*>(newPage(PAGE_READWRITE));
  HGLOBAL const untouched = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5EED));
  *sentinel = untouched;
  CHECK(importText(filter, "p { color: red }", nullptr) == FILTER_GENERAL_FAILURE);
  CHECK(importText(filter, "p { color: red }", reinterpret_cast<HGLOBAL*>(newPage(PAGE_NOACCESS))) ==
        FILTER_GENERAL_FAILURE);
  CHECK(importText(filter, "p { color: red }", reinterpret_cast<HGLOBAL*>(newPage(PAGE_READONLY))) ==
        FILTER_GENERAL_FAILURE);
  CHECK(importText(filter, nullptr, sentinel) == FILTER_BAD_INPUT);
  CHECK(importText(filter, "", sentinel) == FILTER_BAD_INPUT);
  CHECK(importText(filter, newPage(PAGE_NOACCESS), sentinel) == FILTER_BAD_INPUT);
  // Text that runs into a no-access page without its terminator.
  unsigned char* end = endOfPageBeforeNoAccess();
  std::memset(end - 16, 'p', 16);
  CHECK(importText(filter, end - 16, sentinel) == FILTER_BAD_INPUT);
  CHECK(*sentinel == untouched);
}

// The version resource names the product and carries the project's version.
void versionResourceCases(HMODULE library) {
  currentCase = "version resource";
  char path[MAX_PATH];
  CHECK(GetModuleFileNameA(library, path, MAX_PATH) != 0);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  CHECK(size != 0);
  if (size == 0) return;
  std::vector<unsigned char> info(size);
  CHECK(GetFileVersionInfoA(path, 0, size, info.data()) != 0);
  char* productName = nullptr;
  UINT length = 0;
  CHECK(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductName",
                       reinterpret_cast<void**>(&productName), &length) != 0);
  CHECK(productName != nullptr && std::string(productName) == "cssfilter");
  VS_FIXEDFILEINFO* fixed = nullptr;
  CHECK(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) != 0);
  if (fixed == nullptr) return;
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  CHECK(version == CSSFILTER_EXPECTED_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // keep every line if the filter crashes
  HMODULE library = LoadLibraryA("cssfilter.dll");
  if (library == nullptr) {
    std::printf("FAILED: cssfilter.dll does not load (error %lu)\n", GetLastError());
    return 1;
  }
  const Filter filter = resolveExports(library, argc, argv);
  versionResourceCases(library);
  if (filter.getFilterInfo != nullptr) filterInfoCases(filter);
  if (filter.exportStyles != nullptr) {
    memoryExportCases(filter);
    fileExportCases(filter);
  }
  if (filter.importStyles != nullptr) importCases(filter);
  currentCase = "unload";
  CHECK(FreeLibrary(library) != 0);

  std::printf("host_program: %d checks, %d failed\n", checkCount, failureCount);
  return failureCount == 0 ? 0 : 1;
}
