// The tool's commands: the import and the export run through the library's C interface,
// exactly as a host would run them, and style documents are listed, wrapped and rebuilt.
#include "commands.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "at_rule_blocks.h"
#include "convert_report.h"
#include "cssfilter/cssfilter.h"
#include "declaration_classes.h"
#include "document_json.h"
#include "report_page.h"
#include "round_trip.h"
#include "style_document.h"
#include "text_encoding.h"
#include "tool_files.h"
#include "unicode.h"

namespace cssfilter::tool {
namespace {

using cssfilter::ByteView;

// The running command's name, which every message names after the program's.
const char* commandName = "";

void message(const std::string& text) {
  std::fprintf(stderr, "cssfilter: %s: %s\n", commandName, text.c_str());
}

// A message about the file `path`, whose name is cut when it is long.
void messageAbout(const std::string& path, const std::string& text) {
  message(shownName(path) + ": " + text);
}

int fileFailed(const FileError& error) {
  messageAbout(error.path, error.reason);
  return kFileError;
}

// "1 record", "2 records".
std::string counted(std::size_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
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
  // Any failure that is not a result code of its own is also 9, running out of memory among them.
  if (import && code == FILTER_GENERAL_FAILURE)
    return "the text holds no rule, or the conversion failed in another way, such as for lack of memory";
  if (!import && code == FILTER_BAD_INPUT)
    return "not an export-form document, or its offsets lead outside it";
  return nullptr;
}

int filterFailed(const char* what, bool import, FilterError code) {
  std::string text = "the filter's " + std::string(what) + " failed with result " + std::to_string(code) +
                     " (" + resultMeaning(code) + ")";
  if (const char* hint = resultHint(import, code)) text += std::string(": ") + hint;
  message(text);
  if (code == FILTER_OUT_OF_MEMORY) return kOutOfMemory;
  return code == FILTER_BAD_STYLE_NAME ? kRefusedNames : kFilterFailed;
}

// "out of memory", and what was asked for when it is known.
int outOfMemory(const std::string& what) {
  message(what.empty() ? "out of memory" : "out of memory: " + what);
  return kOutOfMemory;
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

  // Writes the first `count` bytes of the block (all of them when count is larger) to
  // `path` straight from the block, without a copy.
  bool writeTo(const std::string& path, bool force, FileError& error, std::size_t count = SIZE_MAX) const {
    const std::size_t size = GlobalSize(handle_);
    const void* data = GlobalLock(handle_);
    if (data == nullptr) {
      error = {path, "the filter's block cannot be locked"};
      return false;
    }
    const bool written = writeWholeFile(path, static_cast<const unsigned char*>(data),
                                        count < size ? count : size, force, error);
    GlobalUnlock(handle_);
    return written;
  }

 private:
  HGLOBAL handle_ = nullptr;
};

// The character itself for a listing, unless it is one that changes how a terminal shows
// the text around it (format controls, line and paragraph separators).
std::string visibleCharacter(char32_t c) {
  if (c < 0xA0 || (c >= 0x2000 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF)) return "";
  std::string text = " '";
  unicode::appendUtf8(text, c);
  return text + "'";
}

// Says which characters of `text` the code page cannot hold; with --strict that ends the
// command (kLostCharacters), otherwise it is a warning.
int reportLostCharacters(const std::string& path, const PreparedText& text, bool strict) {
  if (text.lostCount == 0) return kSuccess;
  messageAbout(path,
               std::string(strict ? "" : "warning: ") + counted(text.lostCount, "character", "characters") +
                   " that the ANSI code page (" + ansiCodePageName() + ") cannot hold" +
                   (strict ? " (--strict refuses the text):" : ", which the filter replaces with '?':"));
  for (const LostCharacter& lost : text.firstLost) {
    char digits[8];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(lost.codePoint), 16).ptr;
    std::string code(digits, end);
    for (char& c : code) c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    code.insert(0, code.size() < 4 ? 4 - code.size() : 0, '0');
    std::fprintf(stderr, "  line %zu: U+%s%s\n", lost.line, code.c_str(),
                 visibleCharacter(lost.codePoint).c_str());
  }
  if (text.lostCount > text.firstLost.size())
    std::fprintf(stderr, "  and %zu more\n", text.lostCount - text.firstLost.size());
  return strict ? kLostCharacters : kSuccess;
}

// Reads the CSS file that `options` name first (once: "-" is standard input), without its
// at-rule blocks with --skip-at-rule-blocks, prepares its text and imports it into `block`.
// `kept`, when given, receives the text as the filter was given it, for the report.
int importFile(const Options& options, Block& block, Bytes* kept = nullptr) {
  const std::string& path = options.operands[0];
  PreparedText text;
  {
    Bytes file;
    FileError error;
    if (!readWholeFile(path, file, error, kTerminatorBytes)) return fileFailed(error);
    if (options.skipAtRuleBlocks) {
      BlocksRemoved removed = withoutAtRuleBlocks(file);
      file = std::move(removed.text);
      message("left out " + counted(removed.blocks, "at-rule block", "at-rule blocks"));
    }
    if (kept != nullptr) *kept = file;
    const auto encoding = options.encoding == "ansi"    ? Encoding::Ansi
                          : options.encoding == "utf-8" ? Encoding::Utf8
                                                        : Encoding::Auto;
    text = prepareCssText(std::move(file), encoding);
  }
  if (!text.error.empty()) {
    messageAbout(path, text.error);
    return kBadDocument;
  }
  for (const std::string& warning : text.warnings) messageAbout(path, "warning: " + warning);
  if (const int lost = reportLostCharacters(path, text, options.strict); lost != kSuccess) return lost;
  const FilterError result = QZ_Import(nullptr, nullptr, text.bytes.data(), block.out(), nullptr, nullptr);
  if (result != FILTER_OK) return filterFailed("import", true, result);
  return kSuccess;
}

// Exports the export-form `document` into memory: `output` holds the CSS text's
// `byteCount` bytes.
int exportDocument(const Bytes& document, Block& output, std::uint32_t& byteCount) {
  Block input;
  if (!input.copyOf(document))
    return outOfMemory(std::to_string(document.size()) + " bytes of global memory for the document");
  const FilterError result =
      QZ_Export(input.handle(), INVALID_HANDLE_VALUE, output.out(), nullptr, &byteCount);
  if (result != FILTER_OK) return filterFailed("export", false, result);
  return kSuccess;
}

int writeOutput(const std::string& path, const Bytes& bytes, bool force) {
  FileError error;
  return writeWholeFile(path, bytes, force, error) ? kSuccess : fileFailed(error);
}

int writeOutput(const std::string& path, const Block& block, bool force, std::size_t count = SIZE_MAX) {
  FileError error;
  return block.writeTo(path, force, error, count) ? kSuccess : fileFailed(error);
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
    messageAbout(what, "left out " + counted(count, "style whose name cannot be written as a selector:",
                                             "styles whose names cannot be written as selectors:"));
  else
    messageAbout(what, counted(count, "style name cannot be written as a selector",
                               "style names cannot be written as selectors") +
                           " (the export would fail with result 11; --skip-unwritable exports the others):");
  std::size_t afterBlock = 0;
  for (const auto& name : preview.refused) afterBlock += name.name.rfind('}', 0) == 0 ? 1 : 0;
  if (afterBlock != 0) {
    const std::string which = afterBlock == 1
                                  ? std::string("the name that starts with '}' is")
                                  : "the " + std::to_string(afterBlock) + " names that start with '}' are";
    std::fprintf(stderr,
                 "  %s likely the text after a block nested inside an at-rule such as @media or @supports, "
                 "which the reader does not nest\n",
                 which.c_str());
  }
  for (const auto& name : preview.refused)
    std::fprintf(stderr, "  record %zu \"%s\": '%c'\n", name.recordNumber, shownName(name.name).c_str(),
                 name.refused);
  if (!skip) return kRefusedNames;
  document = withoutRecords(view, walk, preview.refused);
  return kSuccess;
}

// The names check, then the export of the export-form `document` read from `what`.
int exportNamed(const std::string& what, Bytes& document, const Options& options, ExportPreview& preview,
                Block& output, std::uint32_t& byteCount) {
  if (const int check = checkNames(what, document, options.skipUnwritable, preview); check != kSuccess)
    return check;
  return exportDocument(document, output, byteCount);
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
    messageAbout(what, error);
    return kBadDocument;
  }
  return kSuccess;
}

}  // namespace

int runImport(const Options& options) {
  Block document;
  if (const int status = importFile(options, document); status != kSuccess) return status;
  return writeOutput(options.operands[1], document, options.force);
}

int runExport(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes document;
  int status = kSuccess;
  if (!readDocument(in, document, status)) return status;
  const Form form = recogniseForm(ByteView(document.data(), document.size()));
  if (form == Form::Import) {
    messageAbout(in,
                 "an import-form document (what import makes); export reads the export form that a host "
                 "holds: make one with 'cssfilter wrap IN.doc OUT.doc', or run 'cssfilter convert' on the "
                 "CSS text");
    return kBadDocument;
  }
  if (form == Form::Neither) {
    messageAbout(in,
                 "not a style document: " + describeOtherContent(ByteView(document.data(), document.size())));
    return kBadDocument;
  }
  ExportPreview preview;
  Block text;
  std::uint32_t byteCount = 0;
  if (const int exported = exportNamed(in, document, options, preview, text, byteCount); exported != kSuccess)
    return exported;
  return writeOutput(options.operands[1], text, options.force, byteCount);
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
      messageAbout(in, error);
      return kBadDocument;
    }
    return writeOutput("-", Bytes(json.begin(), json.end()), false);
  }
  const Listing listing = listDocument(view, form);
  if (const int written = writeOutput("-", Bytes(listing.text.begin(), listing.text.end()), false);
      written != kSuccess)
    return written;
  if (!listing.error.empty()) {
    messageAbout(in, listing.error);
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
    messageAbout(in, form == Form::Export
                         ? "already an export-form document; wrap takes what import makes"
                         : "not a style document: " +
                               describeOtherContent(ByteView(importForm.data(), importForm.size())));
    return kBadDocument;
  }
  if (const int wrapped = wrapDocument(in, importForm, exportForm); wrapped != kSuccess) return wrapped;
  return writeOutput(options.operands[1], exportForm, options.force);
}

int runBuild(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes json, document;
  int status = kSuccess;
  if (!readDocument(in, json, status)) return status;
  std::string error;
  if (!documentFromJson(std::string(json.begin(), json.end()), document, error)) {
    messageAbout(in, error);
    return kBadDocument;
  }
  return writeOutput(options.operands[1], document, options.force);
}

int runConvert(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes exportForm, input;
  {
    Block importForm;
    // The text is kept only for a report or a page, which read it again after the export.
    const bool keepInput = options.report || !options.html.empty();
    if (const int status = importFile(options, importForm, keepInput ? &input : nullptr); status != kSuccess)
      return status;
    if (const int status = wrapDocument(in, importForm.contents(), exportForm); status != kSuccess)
      return status;
  }
  ExportPreview preview;
  Block output;
  std::uint32_t byteCount = 0;
  if (const int exported = exportNamed(in, exportForm, options, preview, output, byteCount);
      exported != kSuccess)
    return exported;
  const Bytes text = output.contents(byteCount);
  if (const int written = writeOutput(options.operands[1], text, options.force); written != kSuccess)
    return written;

  const std::size_t rules = countRules(text);
  const std::size_t refused = options.skipUnwritable ? preview.refused.size() : 0;
  const std::size_t eligible = preview.candidates - refused;
  const std::size_t nothingLeft = eligible > rules ? eligible - rules : 0;
  std::string summary = counted(preview.records, "record", "records") + " imported, " +
                        counted(rules, "rule", "rules") +
                        " exported; skipped: " + std::to_string(preview.otherKind) + " unclassified, " +
                        counted(refused, "refused name", "refused names") + ", " +
                        std::to_string(nothingLeft) + " with nothing left after the reduction";
  if (preview.noName != 0) summary += ", " + std::to_string(preview.noName) + " without a name";
  if (preview.normal != 0) summary += ", 1 [NORMAL]";
  message(summary);
  if (!options.report && options.html.empty()) return kSuccess;
  std::vector<std::string> refusedNames;
  if (options.skipUnwritable)
    for (const RefusedName& name : preview.refused) refusedNames.push_back(name.name);
  const ConversionFindings findings = classifyConversion(
      textOfFile(input), std::string(text.begin(), text.end()), refusedNames, roundTripText);
  if (options.report) {
    // Beside the CSS on standard output the report goes to standard error.
    const std::string report = options.reportForm == "json" ? reportJson(findings) : reportText(findings);
    if (options.operands[1] == "-") {
      std::fwrite(report.data(), 1, report.size(), stderr);
    } else if (const int written = writeOutput("-", Bytes(report.begin(), report.end()), false);
               written != kSuccess) {
      return written;
    }
  }
  if (!options.html.empty()) {
    const std::string page = reportPage(findings, in == "-" ? "standard input" : in);
    if (const int written = writeOutput(options.html, Bytes(page.begin(), page.end()), options.force);
        written != kSuccess)
      return written;
  }
  return kSuccess;
}

int runCommand(const CommandSpec& command, const Options& options) {
  commandName = command.name;
  try {
    return command.run(options);
  } catch (const std::bad_alloc&) {
    return outOfMemory("");
  }
}

std::string versionText() {
  return std::string("cssfilter tool ") + CSSFILTER_VERSION_STRING + "\nlibrary " + libraryDescription();
}

}  // namespace cssfilter::tool
