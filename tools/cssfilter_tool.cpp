// cssfilter: the filter on the command line. Runs the import and the export through the
// library's C interface, exactly as a host would, and lists, wraps and rebuilds host style
// documents. Arguments through CLI11, JSON through nlohmann-json.
#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "convert_report.h"
#include "cssfilter/cssfilter.h"
#include "document_json.h"
#include "style_document.h"
#include "text_encoding.h"
#include "tool_files.h"

namespace {

using cssfilter::ByteView;
using cssfilter::tool::Bytes;
using cssfilter::tool::Form;

// Exit codes.
constexpr int kSuccess = 0;
// A failed import or export shares this code whatever the library returned; the library's own
// number appears in the message printed by filterFailed.
constexpr int kFilterFailed = 1;  // the filter returned a result code other than 0
constexpr int kUsage = 2;
constexpr int kFileError = 3;      // an input cannot be read or an output cannot be written
constexpr int kBadDocument = 4;    // a document of the wrong form, or one that does not hold together
constexpr int kRefusedNames = 11;  // style names the export refuses, as its result 11

const char kExitCodes[] =
    "Exit codes: 0 success, 1 the filter failed (its result code is printed), 2 usage,\n"
    "3 a file cannot be read or written, 4 a document of the wrong form or one that does not\n"
    "hold together, 11 style names that cannot be written as selectors.\n"
    "A file named - is standard input or standard output.";

// Diagnostics, warnings and the convert summary go to standard error, so a CSS text or JSON
// written to standard output is not mixed with them.
void message(const std::string& text) { std::fprintf(stderr, "cssfilter: %s\n", text.c_str()); }

// Returning the exit code from here lets a caller print and leave in one statement, as in "return
// fileFailed(error)".
int fileFailed(const cssfilter::tool::FileError& error) {
  message(error.path + ": " + error.reason);
  return kFileError;
}

// The default branch covers codes outside the list, so the result is not null and filterFailed can
// append it without a test.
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
  // The direction matters because both calls share the codes: bad input means unusable text for an
  // import, but a damaged or wrongly shaped document for an export. A null result means there is
  // no hint, and filterFailed then leaves out the colon and what follows it.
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
  // A name refused by the export itself ends with the same exit code 11 as one that checkNames
  // finds beforehand, so a calling script need not tell the two cases apart.
  return code == FILTER_BAD_STYLE_NAME ? kRefusedNames : kFilterFailed;
}

// A global memory block that this program owns until it is freed.
class Block {
 public:
  Block() = default;
  ~Block() {
    // Frees the handle no matter how it got here, from copyOf or from the library writing through
    // out().
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  // Two Blocks with one handle would free it twice, so copying is ruled out.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // A new movable block holding a copy of `bytes`.
  bool copyOf(const Bytes& bytes) {
    // A movable block of zero bytes would come back discarded and could not be locked, hence the
    // one byte for an empty document. The old handle is overwritten without being freed, so call
    // copyOf on a Block that holds nothing yet.
    handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (handle_ == nullptr) return false;
    void* data = GlobalLock(handle_);
    // The allocated handle stays in handle_ on this path, and the destructor releases it.
    if (data == nullptr) return false;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(handle_);
    return true;
  }

  HGLOBAL handle() const { return handle_; }
  // Hands the library a place to store a block that it allocates; from then on this object owns
  // that block. It must be empty at that moment, because nothing frees an earlier handle.
  HGLOBAL* out() { return &handle_; }

  // The first `count` bytes of the block (all of them when count is larger).
  Bytes contents(std::size_t count = SIZE_MAX) const {
    Bytes bytes;
    // GlobalSize tells the size of the allocation, which may exceed what was requested. A caller
    // that knows the real length passes it as count: with a count of 120 and a block of 128 bytes,
    // 120 bytes are copied.
    const std::size_t size = GlobalSize(handle_);
    const void* data = GlobalLock(handle_);
    // A block that cannot be locked reads as empty; the caller gets no separate error.
    if (data == nullptr) return bytes;
    const auto* first = static_cast<const unsigned char*>(data);
    bytes.assign(first, first + (count < size ? count : size));
    GlobalUnlock(handle_);
    return bytes;
  }

 private:
  HGLOBAL handle_ = nullptr;
};

// One instance serves whichever subcommand was given. A flag that a command does not register
// keeps the default here. The run functions index operands without a test, because main has
// compared their number with the command table first.
struct Options {
  std::vector<std::string> operands;
  std::string encoding = "auto";
  bool json = false;
  bool skipUnwritable = false;
  bool report = false;
};

// Reads the CSS file at `path`, prepares its text and imports it.
int importFile(const std::string& path, const std::string& encodingName, Bytes& document) {
  Bytes file;
  cssfilter::tool::FileError error;
  if (!cssfilter::tool::readWholeFile(path, file, error)) return fileFailed(error);
  // Other names fall through to Auto; main has already limited the option to auto, ansi and utf-8.
  const auto encoding = encodingName == "ansi"    ? cssfilter::tool::Encoding::Ansi
                        : encodingName == "utf-8" ? cssfilter::tool::Encoding::Utf8
                                                  : cssfilter::tool::Encoding::Auto;
  const cssfilter::tool::PreparedText text = cssfilter::tool::prepareCssText(file, encoding);
  if (!text.error.empty()) {
    message(path + ": " + text.error);
    return kBadDocument;
  }
  // Warnings do not stop the import, unlike text.error above, which ends it before the library is
  // called.
  for (const std::string& warning : text.warnings) message(path + ": warning: " + warning);
  Block block;
  // The text is passed as a bare pointer without a length, so its end has to be recognisable from
  // the bytes themselves, and text must stay alive during the call.
  const FilterError result = QZ_Import(nullptr, nullptr, text.bytes.data(), block.out(), nullptr, nullptr);
  if (result != FILTER_OK) return filterFailed("import", true, result);
  document = block.contents();
  return kSuccess;
}

// Exports the export-form `document` into memory; on success `text` holds the CSS text.
int exportDocument(const Bytes& document, Bytes& text) {
  Block input;
  // The exit codes have none for memory, so a failed allocation is reported as kFileError.
  if (!input.copyOf(document)) {
    message("cannot allocate " + std::to_string(document.size()) + " bytes of global memory");
    return kFileError;
  }
  Block output;
  std::uint32_t byteCount = 0;
  // No real file handle is given; the text comes back in the block stored through output.out(),
  // and its length in byteCount.
  const FilterError result =
      QZ_Export(input.handle(), INVALID_HANDLE_VALUE, output.out(), nullptr, &byteCount);
  if (result != FILTER_OK) return filterFailed("export", false, result);
  // Cutting at byteCount keeps surplus bytes at the end of the allocation out of the CSS text.
  text = output.contents(byteCount);
  return kSuccess;
}

int writeOutput(const std::string& path, const Bytes& bytes) {
  cssfilter::tool::FileError error;
  return cssfilter::tool::writeWholeFile(path, bytes, error) ? kSuccess : fileFailed(error);
}

// Counts closing braces that stand at the start of a line, which relies on the exporter putting a
// rule's closing brace there. "p {\n  x: y;\n}\n" counts as 1, while the brace in "p { }" is
// passed over.
std::size_t countRules(const Bytes& text) {
  std::size_t rules = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '}' && (i == 0 || text[i - 1] == '\n')) ++rules;
  return rules;
}

// The names the export would refuse; with `skip` the document loses those records instead.
// Returns kSuccess to go on with `document` (perhaps changed), or the exit code.
int checkNames(const std::string& what, Bytes& document, bool skip, cssfilter::tool::ExportPreview& preview) {
  const ByteView view(document.data(), document.size());
  const cssfilter::tool::ExportWalk walk = cssfilter::tool::walkExportDocument(view);
  if (!walk.error.empty()) return kSuccess;  // the export itself says what is wrong
  // The preview describes the document before records are removed. runConvert needs it that way,
  // since its summary subtracts the refused names itself.
  preview = cssfilter::tool::previewExport(view, walk);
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
    // With a start position of 0, rfind can match at the first character alone, so this is a test
    // for a name beginning with a brace, such as "} p".
    if (name.name.rfind('}', 0) == 0)
      line +=
          " (likely the text after a block nested inside an at-rule such as @media or @supports, which the "
          "reader does not nest)";
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  // Without the skip option the command stops here, before the export is called and before an
  // output is written.
  if (!skip) return kRefusedNames;
  // The new document is complete before the assignment replaces the buffer that view points into.
  // Neither view nor walk may be used after this line.
  document = cssfilter::tool::withoutRecords(view, walk, preview.refused);
  return kSuccess;
}

// The output is opened for writing after the import has succeeded, so a failed import does not
// touch an existing OUT.doc.
int runImport(const Options& options) {
  Bytes document;
  if (const int status = importFile(options.operands[0], options.encoding, document); status != kSuccess)
    return status;
  return writeOutput(options.operands[1], document);
}

// On success status is left as it was; on failure the message is already printed and status holds
// the exit code to return.
bool readDocument(const std::string& path, Bytes& document, int& status) {
  cssfilter::tool::FileError error;
  if (cssfilter::tool::readWholeFile(path, document, error)) return true;
  status = fileFailed(error);
  return false;
}

int runExport(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes document, text;
  int status = kSuccess;
  if (!readDocument(in, document, status)) return status;
  // The form is tested before the library sees the document, so that an import-form file gets
  // advice on how to go on instead of a bare result code.
  const Form form = cssfilter::tool::recogniseForm(ByteView(document.data(), document.size()));
  if (form == Form::Import) {
    message(in +
            ": an import-form document (what import makes); export reads the export form that a host "
            "holds: make one with 'cssfilter wrap " +
            in + " OUT.doc', or run 'cssfilter convert' on the CSS text");
    return kBadDocument;
  }
  if (form == Form::Neither) {
    message(in + ": not a style document: " +
            cssfilter::tool::describeOtherContent(ByteView(document.data(), document.size())));
    return kBadDocument;
  }
  cssfilter::tool::ExportPreview preview;
  // checkNames may shorten document, so it has to run before the export and on the same buffer.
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
  const Form form = cssfilter::tool::recogniseForm(view);
  if (options.json) {
    std::string json, error;
    // JSON is all or nothing: when the description fails, nothing reaches standard output. The
    // plain listing below instead prints as far as it got and then reports the error.
    if (!cssfilter::tool::documentToJson(view, form, json, error)) {
      message(in + ": " + error);
      return kBadDocument;
    }
    return writeOutput("-", Bytes(json.begin(), json.end()));
  }
  const cssfilter::tool::Listing listing = cssfilter::tool::listDocument(view, form);
  std::fwrite(listing.text.data(), 1, listing.text.size(), stdout);
  // Flushing first keeps the listing ahead of the error message when both streams end in the same
  // terminal or file.
  std::fflush(stdout);
  if (!listing.error.empty()) {
    message(in + ": " + listing.error);
    return kBadDocument;
  }
  return kSuccess;
}

int wrapDocument(const std::string& what, const Bytes& importForm, Bytes& exportForm) {
  std::string error;
  if (!cssfilter::tool::wrapRecords(ByteView(importForm.data(), importForm.size()), exportForm, error)) {
    message(what + ": " + error);
    return kBadDocument;
  }
  return kSuccess;
}

int runWrap(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes importForm, exportForm;
  int status = kSuccess;
  if (!readDocument(in, importForm, status)) return status;
  const Form form = cssfilter::tool::recogniseForm(ByteView(importForm.data(), importForm.size()));
  // An export-form document is turned away with its own message, since wrapping it again would
  // treat an already wrapped document as bare records.
  if (form != Form::Import) {
    message(in + (form == Form::Export
                      ? ": already an export-form document; wrap takes what import makes"
                      : ": not a style document: " + cssfilter::tool::describeOtherContent(
                                                         ByteView(importForm.data(), importForm.size()))));
    return kBadDocument;
  }
  if (const int wrapped = wrapDocument(in, importForm, exportForm); wrapped != kSuccess) return wrapped;
  return writeOutput(options.operands[1], exportForm);
}

// The "form" member of the JSON decides which kind of document is made, so no form is recognised
// or checked here.
int runBuild(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes json, document;
  int status = kSuccess;
  if (!readDocument(in, json, status)) return status;
  std::string error;
  if (!cssfilter::tool::documentFromJson(std::string(json.begin(), json.end()), document, error)) {
    message(in + ": " + error);
    return kBadDocument;
  }
  return writeOutput(options.operands[1], document);
}

// The steps hand their results on in memory: CSS to importForm, wrapped into exportForm, thinned
// by checkNames if asked, then exported to text. The first step that fails supplies the exit code,
// and the output path is untouched until the export has succeeded.
int runConvert(const Options& options) {
  const std::string& in = options.operands[0];
  Bytes importForm, exportForm, text;
  if (const int status = importFile(in, options.encoding, importForm); status != kSuccess) return status;
  if (const int status = wrapDocument(in, importForm, exportForm); status != kSuccess) return status;
  cssfilter::tool::ExportPreview preview;
  if (const int check = checkNames(in, exportForm, options.skipUnwritable, preview); check != kSuccess)
    return check;
  if (const int exported = exportDocument(exportForm, text); exported != kSuccess) return exported;
  if (const int written = writeOutput(options.operands[1], text); written != kSuccess) return written;

  const std::size_t rules = countRules(text);
  const std::size_t refused = options.skipUnwritable ? preview.refused.size() : 0;
  // Candidates were counted before records were left out. With 10 candidates, 2 refused and 7
  // rules exported, 8 were eligible and 1 had nothing left after the reduction.
  const std::size_t eligible = preview.candidates - refused;
  std::string summary = "convert: " + std::to_string(preview.records) + " records imported, " +
                        std::to_string(rules) + (rules == 1 ? " rule" : " rules") + " exported";
  // These are unsigned counts, so the comparison prevents a huge number should more rules be
  // counted than were eligible.
  const std::size_t nothingLeft = eligible > rules ? eligible - rules : 0;
  summary += "; skipped: " + std::to_string(preview.otherKind) + " unclassified, " + std::to_string(refused) +
             " refused names, " + std::to_string(nothingLeft) + " with nothing left after the reduction";
  if (preview.noName != 0) summary += ", " + std::to_string(preview.noName) + " without a name";
  if (preview.normal != 0) summary += ", 1 [NORMAL]";
  message(summary);
  if (options.report) {
    // Beside the CSS on standard output the report goes to standard error.
    Bytes input;
    cssfilter::tool::FileError error;
    // importFile did not keep the raw bytes, so the input is read a second time, which standard
    // input does not allow. A missing report leaves the exit code at 0, because the CSS has been
    // written by then.
    if (in != "-" && cssfilter::tool::readWholeFile(in, input, error)) {
      const std::string report = cssfilter::tool::convertReport(std::string(input.begin(), input.end()),
                                                                std::string(text.begin(), text.end()));
      std::fwrite(report.data(), 1, report.size(), options.operands[1] == "-" ? stderr : stdout);
    } else {
      message("convert: --report needs the input as a file");
    }
  }
  return kSuccess;
}

std::string versionText() {
  return std::string("cssfilter tool ") + CSSFILTER_VERSION_STRING + "\nlibrary " +
         cssfilter::tool::libraryDescription();
}

// A row of the command table. The length of operands is the exact number that main demands, and
// its texts serve both the help and the message about a missing operand.
struct Command {
  const char* name;
  const char* summary;
  std::vector<const char*> operands;
  int (*run)(const Options&);
};

const std::vector<Command>& commands() {
  // The table must outlive parsing and stay unchanged: main keeps a pointer to the chosen row and
  // the callbacks refer to rows directly.
  static const std::vector<Command> kCommands = {
      {"import",
       "convert CSS text into a host style document (import form)",
       {"IN.css", "OUT.doc"},
       runImport},
      {"export", "convert a host document (export form) into CSS text", {"IN.doc", "OUT.css"}, runExport},
      {"dump", "list a style document of either form, or print it as JSON", {"DOC"}, runDump},
      {"convert",
       "import, wrap as a host would, export; print what was kept",
       {"IN.css", "OUT.css"},
       runConvert},
      {"wrap",
       "wrap import-form records into an export-form document as a host holds them",
       {"IN.doc", "OUT.doc"},
       runWrap},
      {"build",
       "make a style document from the JSON that dump --json prints",
       {"DOC.json", "OUT.doc"},
       runBuild},
  };
  return kCommands;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything reads or writes the standard streams.
  cssfilter::tool::prepareStreams();
  try {
    CLI::App app{"cssfilter: CSS text to host style documents and back, through the filter library.",
                 "cssfilter"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", versionText());
    // No subcommand is accepted by the parser, so the case reaches the check on chosen below and
    // gets this program's own message.
    app.require_subcommand(0, 1);
    Options options;
    const Command* chosen = nullptr;
    std::vector<CLI::App*> subcommands;
    for (const Command& command : commands()) {
      std::string operands;
      // Operands go into the help text only; they are not declared to the parser.
      for (const char* operand : command.operands) operands += std::string(operand) + " ";
      CLI::App* sub = app.add_subcommand(command.name, operands + "  " + command.summary);
      // Undeclared arguments are collected instead of refused. That brings in the operands, but
      // also mistyped options, which the loop after parsing has to sort out.
      sub->allow_extras();
      sub->footer(kExitCodes);
      const std::string name = command.name;
      if (name == "import" || name == "convert")
        sub->add_option("--encoding", options.encoding, "the CSS file's encoding (default auto)")
            ->check(CLI::IsMember({"auto", "ansi", "utf-8"}));
      if (name == "convert")
        sub->add_flag("--report", options.report,
                      "list per selector each declaration that came back unchanged, changed or not at all");
      if (name == "dump") sub->add_flag("--json", options.json, "print the document as JSON, for build");
      if (name == "export" || name == "convert")
        sub->add_flag("--skip-unwritable", options.skipUnwritable,
                      "leave out styles whose names cannot be written as selectors, and list them");
      // Runs inside app.parse once this subcommand has been read. The captured references point to
      // locals of the enclosing block and to the static table, so they are still valid then.
      sub->callback([&options, &chosen, &command, sub] {
        chosen = &command;
        options.operands = sub->remaining();
      });
      subcommands.push_back(sub);
    }

    // Tested before parsing so that "imprt" is called an unknown command. An empty first argument
    // also lands here, while one beginning with a dash goes on to the parser.
    if (argc > 1 && argv[1][0] != '-') {
      bool known = false;
      for (const Command& command : commands()) known = known || std::strcmp(argv[1], command.name) == 0;
      if (!known) {
        message(std::string("unknown command '") + argv[1] +
                "' (one of import, export, dump, convert, wrap, build)");
        return kUsage;
      }
    }
    // CLI11 signals help and version requests by exceptions derived from ParseError. They must be
    // caught ahead of it, or asking for help would end as a usage error.
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
      return app.exit(e);
    } catch (const CLI::ParseError& e) {
      // Stays empty when parsing failed before a subcommand was reached, and the message then has
      // no prefix.
      std::string where;
      for (CLI::App* sub : subcommands)
        if (sub->parsed()) where = sub->get_name() + ": ";
      message(where + e.what());
      return kUsage;
    }
    if (chosen == nullptr) {
      message("missing command (one of import, export, dump, convert, wrap, build); see cssfilter --help");
      return kUsage;
    }
    for (std::size_t i = 0; i < options.operands.size(); ++i) {
      const std::string& operand = options.operands[i];
      // A lone dash means a standard stream and passes; "--jsn" does not. A file whose name begins
      // with a dash has to be given with a directory, as in "./-x".
      if (operand.size() > 1 && operand[0] == '-') {
        message(std::string(chosen->name) + ": unknown option '" + operand + "'");
        return kUsage;
      }
    }
    if (options.operands.size() < chosen->operands.size()) {
      // The number of operands given is also the index of the first one missing: "export in.doc"
      // gives 1, and entry 1 of the table is OUT.css.
      message(std::string(chosen->name) + ": missing operand " + chosen->operands[options.operands.size()]);
      return kUsage;
    }
    if (options.operands.size() > chosen->operands.size()) {
      message(std::string(chosen->name) + ": unexpected operand '" +
              options.operands[chosen->operands.size()] + "'");
      return kUsage;
    }
    return chosen->run(options);
  } catch (const std::exception& e) {
    // Exceptions that no command handled, such as a failed allocation in a container, end here
    // with exit code 1 instead of terminating the program.
    message(std::string("unexpected failure: ") + e.what());
    return kFilterFailed;
  }
}
