// cssfilter: the filter on the command line. Runs the import and the export through the
// library's C interface, exactly as a host would, and lists host style documents.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "style_document.h"

namespace {

// Exit codes.
constexpr int kSuccess = 0;
constexpr int kFilterFailed = 1;  // the filter returned a result code other than 0
constexpr int kUsage = 2;
constexpr int kFileError = 3;    // an input cannot be read or an output cannot be written
constexpr int kBadDocument = 4;  // a document given to dump or wrap breaks its own layout

const char kUsageText[] =
    "usage: cssfilter COMMAND ARGUMENTS\n"
    "  import IN.css OUT.doc    convert CSS text into a host style document (import form)\n"
    "  export IN.doc OUT.css    convert a host document (export form) into CSS text\n"
    "  dump DOC                 list an import-form document: header, records, fields, entries\n"
    "  convert IN.css OUT.css   import, wrap the records into an export-form document, export\n"
    "  wrap IN.doc OUT.doc      wrap the records of an import-form document into an export-form one\n"
    "exit codes: 0 success, 1 the filter failed (its result code is printed), 2 usage,\n"
    "  3 a file cannot be read or written, 4 a document does not hold together\n";

using Bytes = std::vector<unsigned char>;

const char* resultMeaning(FilterError code) {
  switch (code) {
    case FILTER_OK:
      return "success";
    case FILTER_BAD_INPUT:
      return "bad input";
    case FILTER_OUT_OF_MEMORY:
      return "out of global memory";
    case FILTER_OUTPUT_FAILED:
      return "output failure";
    case FILTER_GENERAL_FAILURE:
      return "general failure";
    case FILTER_VERSION_TOO_NEW:
      return "document version too new";
    case FILTER_BAD_STYLE_NAME:
      return "a style name cannot be written as a selector";
    default:
      return "unknown result code";
  }
}

// What a failing result usually means for the direction that returned it.
const char* resultHint(bool import, FilterError code) {
  if (import && code == FILTER_BAD_INPUT)
    return "the text is empty, unreadable or not convertible to 8-bit text";
  if (import && code == FILTER_GENERAL_FAILURE) return "the text holds no rule";
  if (!import && code == FILTER_BAD_INPUT)
    return "not an export-form document, or its offsets lead outside it";
  return nullptr;
}

int filterFailed(const char* what, bool import, FilterError code) {
  std::fprintf(stderr, "cssfilter: %s failed with result %u (%s)", what, static_cast<unsigned>(code),
               resultMeaning(code));
  if (const char* hint = resultHint(import, code)) std::fprintf(stderr, ": %s", hint);
  std::fprintf(stderr, "\n");
  return kFilterFailed;
}

bool readFile(const char* path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    std::fprintf(stderr, "cssfilter: cannot read %s\n", path);
    return false;
  }
  return true;
}

bool writeFile(const char* path, const unsigned char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out && size != 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cssfilter: cannot write %s\n", path);
    return false;
  }
  return true;
}

// A global memory block that this program owns until it is freed.
class Block {
 public:
  Block() = default;
  explicit Block(HGLOBAL handle) : handle_(handle) {}
  ~Block() {
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // A new movable block holding a copy of `bytes`; empty on failure.
  static bool copyOf(const Bytes& bytes, Block& block) {
    block.handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (block.handle_ == nullptr) return false;
    void* data = GlobalLock(block.handle_);
    if (data == nullptr) return false;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block.handle_);
    return true;
  }

  HGLOBAL handle() const { return handle_; }
  HGLOBAL* out() { return &handle_; }

  // The first `count` bytes of the block (all of them when count is larger).
  Bytes contents(std::size_t count = SIZE_MAX) const {
    Bytes bytes;
    const std::size_t size = GlobalSize(handle_);
    const void* data = GlobalLock(handle_);
    if (data == nullptr) return bytes;
    const auto* first = static_cast<const unsigned char*>(data);
    bytes.assign(first, first + (count < size ? count : size));
    GlobalUnlock(handle_);
    return bytes;
  }

 private:
  HGLOBAL handle_ = nullptr;
};

// Imports the CSS file at `path`; on success `document` holds the import-form document.
int importFile(const char* path, Block& document) {
  Bytes text;
  if (!readFile(path, text)) return kFileError;
  // The filter reads up to a zero byte, or a zero 16-bit unit after a byte-order mark;
  // three zero bytes end the text either way, whatever the file's length.
  text.insert(text.end(), {0, 0, 0});
  const FilterError result = QZ_Import(nullptr, nullptr, text.data(), document.out(), nullptr, nullptr);
  if (result != FILTER_OK) return filterFailed("import", true, result);
  return kSuccess;
}

// Exports the export-form `document`; on success `text` holds the CSS text.
int exportDocument(const Bytes& document, Bytes& text) {
  Block input;
  if (!Block::copyOf(document, input)) {
    std::fprintf(stderr, "cssfilter: cannot allocate %llu bytes of global memory\n",
                 static_cast<unsigned long long>(document.size()));
    return kFileError;
  }
  Block output;
  std::uint32_t byteCount = 0;
  const FilterError result =
      QZ_Export(input.handle(), INVALID_HANDLE_VALUE, output.out(), nullptr, &byteCount);
  if (result != FILTER_OK) return filterFailed("export", false, result);
  text = output.contents(byteCount);
  return kSuccess;
}

int wrap(const Bytes& importForm, Bytes& exportForm, const char* what) {
  std::string error;
  if (!cssfilter::tool::wrapRecords(cssfilter::ByteView(importForm.data(), importForm.size()), exportForm,
                                    error)) {
    std::fprintf(stderr, "cssfilter: %s: %s\n", what, error.c_str());
    return kBadDocument;
  }
  return kSuccess;
}

int runImport(const char* in, const char* out) {
  Block document;
  if (const int status = importFile(in, document); status != kSuccess) return status;
  const Bytes bytes = document.contents();
  return writeFile(out, bytes.data(), bytes.size()) ? kSuccess : kFileError;
}

int runExport(const char* in, const char* out) {
  Bytes document, text;
  if (!readFile(in, document)) return kFileError;
  if (const int status = exportDocument(document, text); status != kSuccess) return status;
  return writeFile(out, text.data(), text.size()) ? kSuccess : kFileError;
}

int runDump(const char* in) {
  Bytes document;
  if (!readFile(in, document)) return kFileError;
  const auto dump =
      cssfilter::tool::dumpImportDocument(cssfilter::ByteView(document.data(), document.size()));
  std::fwrite(dump.text.data(), 1, dump.text.size(), stdout);
  std::fflush(stdout);
  if (!dump.error.empty()) {
    std::fprintf(stderr, "cssfilter: %s: %s\n", in, dump.error.c_str());
    return kBadDocument;
  }
  return kSuccess;
}

int runWrap(const char* in, const char* out) {
  Bytes importForm, exportForm;
  if (!readFile(in, importForm)) return kFileError;
  if (const int status = wrap(importForm, exportForm, in); status != kSuccess) return status;
  return writeFile(out, exportForm.data(), exportForm.size()) ? kSuccess : kFileError;
}

int runConvert(const char* in, const char* out) {
  Block document;
  if (const int status = importFile(in, document); status != kSuccess) return status;
  Bytes exportForm, text;
  if (const int status = wrap(document.contents(), exportForm, "imported document"); status != kSuccess)
    return status;
  if (const int status = exportDocument(exportForm, text); status != kSuccess) return status;
  return writeFile(out, text.data(), text.size()) ? kSuccess : kFileError;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  const int operands = argc - 2;
  if (command == "import" && operands == 2) return runImport(argv[2], argv[3]);
  if (command == "export" && operands == 2) return runExport(argv[2], argv[3]);
  if (command == "dump" && operands == 1) return runDump(argv[2]);
  if (command == "convert" && operands == 2) return runConvert(argv[2], argv[3]);
  if (command == "wrap" && operands == 2) return runWrap(argv[2], argv[3]);
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsageText, stdout);
    return kSuccess;
  }
  std::fputs(kUsageText, stderr);
  return kUsage;
}
