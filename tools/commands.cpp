// The tool's commands: the import and the export run through the library's C interface,
// exactly as a host would run them, and style documents are listed, wrapped and rebuilt.
#include "commands.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert_report.h"
#include "cssfilter/cssfilter.h"
#include "document_json.h"
#include "style_document.h"
#include "text_encoding.h"
#include "tool_files.h"

namespace cssfilter::tool {
namespace {

using cssfilter::ByteView;

void message(const std::string& text) { std::fprintf(stderr, "cssfilter: %s\n", text.c_str()); }

int fileFailed(const FileError& error) {
  message(error.path + ": " + error.reason);
  return kFileError;
}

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
  std::string text =
      std::string(what) + " failed with result " + std::to_string(code) + " (" + resultMeaning(code) + ")";
  if (const char* hint = resultHint(import, code)) text += std::string(": ") + hint;
  message(text);
  return code == FILTER_BAD_STYLE_NAME ? kRefusedNames : kFilterFailed;
}

// A global memory block that this program owns until it is freed.
class Block {
 public:
  Block() = default;
  ~Block() {
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // A new movable block holding a copy of `bytes`.
  bool copyOf(const Bytes& bytes) {
    handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (handle_ == nullptr) return false;
    void* data = GlobalLock(handle_);
    if (data == nullptr) return false;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(handle_);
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

// Reads the CSS file at `path`, prepares its text and imports it.
int importFile(const std::string& path, const std::string& encodingName, Bytes& document) {
  Bytes file;
  FileError error;
  if (!readWholeFile(path, file, error)) return fileFailed(error);
  const auto encoding = encodingName == "ansi"    ? Encoding::Ansi
                        : encodingName == "utf-8" ? Encoding::Utf8
                                                  : Encoding::Auto;
  const PreparedText text = prepareCssText(file, encoding);
  if (!text.error.empty()) {
    message(path + ": " + text.error);
    return kBadDocument;
  }
  for (const std::string& warning : text.warnings) message(path + ": warning: " + warning);
  Block block;
  const FilterError result = QZ_Import(nullptr, nullptr, text.bytes.data(), block.out(), nullptr, nullptr);
  if (result != FILTER_OK) return filterFailed("import", true, result);
  document = block.contents();
  return kSuccess;
}

// Exports the export-form `document` into memory; on success `text` holds the CSS text.
int exportDocument(const Bytes& document, Bytes& text) {
  Block input;
  if (!input.copyOf(document)) {
    message("cannot allocate " + std::to_string(document.size()) + " bytes of global memory");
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

int writeOutput(const std::string& path, const Bytes& bytes) {
  FileError error;
  return writeWholeFile(path, bytes, error) ? kSuccess : fileFailed(error);
}

std::size_t countRules(const Bytes& text) {
  std::size_t rules = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '}' && (i == 0 || text[i - 1] == '\n')) ++rules;
  return rules;
}

// The names the export would refuse; with `skip` the document loses those records instead.
// Returns kSuccess to go on with `document` (perhaps changed), or the exit code.
int checkNames(const std::string& what, Bytes& document, bool skip, ExportPreview& preview) {
  const ByteView view(document.data(), document.size());
  const ExportWalk walk = walkExportDocument(view);
  if (!walk.error.empty()) return kSuccess;  // the export itself says what is wrong
  preview = previewExport(view, walk);
  if (preview.refused.empty()) return kSuccess;
  const std::size_t count = preview.refused.size();
  if (skip)
    message(what + ": left out " + std::to_string(count) +
            (count == 1 ? " style whose name cannot be written as a selector:"
                        : " styles whose names cannot be written as selectors:"));
  else
    message(what + ": " + std::to_string(count) +
            (count == 1 ? " style name cannot be written as a selector"
                        : " style names cannot be written as selectors") +
            " (the export would fail with result 11; --skip-unwritable exports the others):");
  for (const auto& name : preview.refused) {
    std::string line = "  record " + std::to_string(name.recordNumber) + " \"" + name.name + "\": '" +
                       std::string(1, name.refused) + "'";
    if (name.name.rfind('}', 0) == 0)
      line +=
          " (likely the text after a block nested inside an at-rule such as @media or @supports, which the "
          "reader does not nest)";
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (!skip) return kRefusedNames;
  document = withoutRecords(view, walk, preview.refused);
  return kSuccess;
}

bool readDocument(const std::string& path, Bytes& document, int& status) {
  FileError error;
  if (readWholeFile(path, document, error)) return true;
  status = fileFailed(error);
  return false;
}

int wrapDocument(const std::string& what, const Bytes& importForm, Bytes& exportForm) {
  std::string error;
  if (!wrapRecords(ByteView(importForm.data(), importForm.size()), exportForm, error)) {
    message(what + ": " + error);
    return kBadDocument;
  }
  return kSuccess;
}

}  // namespace

int runImport(const Options& options) {
  Bytes document;
  if (const int status = importFile(options.operands[0], options.encoding, document); status != kSuccess)
    return status;
  return writeOutput(options.operands[1], document);
}

int runExport(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes document, text;
  int status = kSuccess;
  if (!readDocument(in, document, status)) return status;
  const Form form = recogniseForm(ByteView(document.data(), document.size()));
  if (form == Form::Import) {
    message(in +
            ": an import-form document (what import makes); export reads the export form that a host "
            "holds: make one with 'cssfilter wrap " +
            in + " OUT.doc', or run 'cssfilter convert' on the CSS text");
    return kBadDocument;
  }
  if (form == Form::Neither) {
    message(in +
            ": not a style document: " + describeOtherContent(ByteView(document.data(), document.size())));
    return kBadDocument;
  }
  ExportPreview preview;
  if (const int check = checkNames(in, document, options.skipUnwritable, preview); check != kSuccess)
    return check;
  if (const int exported = exportDocument(document, text); exported != kSuccess) return exported;
  return writeOutput(options.operands[1], text);
}

int runDump(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes document;
  int status = kSuccess;
  if (!readDocument(in, document, status)) return status;
  const ByteView view(document.data(), document.size());
  const Form form = recogniseForm(view);
  if (options.json) {
    std::string json, error;
    if (!documentToJson(view, form, json, error)) {
      message(in + ": " + error);
      return kBadDocument;
    }
    return writeOutput("-", Bytes(json.begin(), json.end()));
  }
  const Listing listing = listDocument(view, form);
  std::fwrite(listing.text.data(), 1, listing.text.size(), stdout);
  std::fflush(stdout);
  if (!listing.error.empty()) {
    message(in + ": " + listing.error);
    return kBadDocument;
  }
  return kSuccess;
}

int runWrap(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes importForm, exportForm;
  int status = kSuccess;
  if (!readDocument(in, importForm, status)) return status;
  const Form form = recogniseForm(ByteView(importForm.data(), importForm.size()));
  if (form != Form::Import) {
    message(in + (form == Form::Export
                      ? ": already an export-form document; wrap takes what import makes"
                      : ": not a style document: " +
                            describeOtherContent(ByteView(importForm.data(), importForm.size()))));
    return kBadDocument;
  }
  if (const int wrapped = wrapDocument(in, importForm, exportForm); wrapped != kSuccess) return wrapped;
  return writeOutput(options.operands[1], exportForm);
}

int runBuild(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes json, document;
  int status = kSuccess;
  if (!readDocument(in, json, status)) return status;
  std::string error;
  if (!documentFromJson(std::string(json.begin(), json.end()), document, error)) {
    message(in + ": " + error);
    return kBadDocument;
  }
  return writeOutput(options.operands[1], document);
}

int runConvert(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes importForm, exportForm, text;
  if (const int status = importFile(in, options.encoding, importForm); status != kSuccess) return status;
  if (const int status = wrapDocument(in, importForm, exportForm); status != kSuccess) return status;
  ExportPreview preview;
  if (const int check = checkNames(in, exportForm, options.skipUnwritable, preview); check != kSuccess)
    return check;
  if (const int exported = exportDocument(exportForm, text); exported != kSuccess) return exported;
  if (const int written = writeOutput(options.operands[1], text); written != kSuccess) return written;

  const std::size_t rules = countRules(text);
  const std::size_t refused = options.skipUnwritable ? preview.refused.size() : 0;
  const std::size_t eligible = preview.candidates - refused;
  std::string summary = "convert: " + std::to_string(preview.records) + " records imported, " +
                        std::to_string(rules) + (rules == 1 ? " rule" : " rules") + " exported";
  const std::size_t nothingLeft = eligible > rules ? eligible - rules : 0;
  summary += "; skipped: " + std::to_string(preview.otherKind) + " unclassified, " + std::to_string(refused) +
             " refused names, " + std::to_string(nothingLeft) + " with nothing left after the reduction";
  if (preview.noName != 0) summary += ", " + std::to_string(preview.noName) + " without a name";
  if (preview.normal != 0) summary += ", 1 [NORMAL]";
  message(summary);
  if (options.report) {
    // Beside the CSS on standard output the report goes to standard error.
    Bytes input;
    FileError error;
    if (in != "-" && readWholeFile(in, input, error)) {
      const std::string report =
          convertReport(std::string(input.begin(), input.end()), std::string(text.begin(), text.end()));
      std::fwrite(report.data(), 1, report.size(), options.operands[1] == "-" ? stderr : stdout);
    } else {
      message("convert: --report needs the input as a file");
    }
  }
  return kSuccess;
}

std::string versionText() {
  return std::string("cssfilter tool ") + CSSFILTER_VERSION_STRING + "\nlibrary " + libraryDescription();
}

}  // namespace cssfilter::tool
