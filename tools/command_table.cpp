// The tool's commands and options, one row each; see command_table.h.
#include "command_table.h"

#include <string_view>

#include "commands.h"

namespace cssfilter::tool {
namespace {

// Without a flag member a value is required, after '=' or as the next argument. importFile
// compares the value with "ansi" and "utf-8" and takes anything else as auto, so a choice added
// only here would behave as auto.
const OptionSpec kEncoding{"encoding",
                           "NAME",
                           {"auto", "ansi", "utf-8"},
                           "the CSS file's encoding: auto (the default: UTF-16 by its byte-order mark, "
                           "UTF-8 by its content, otherwise ANSI), ansi or utf-8",
                           nullptr,
                           &Options::encoding};
// The check runs before the import, so a refused text leaves no output file. The 5 in the help is
// kLostCharacters written out and must change with it.
const OptionSpec kStrict{"strict",
                         nullptr,
                         {},
                         "fail with exit code 5 when the text holds characters that the ANSI code page "
                         "cannot hold, instead of only listing them",
                         &Options::strict};
// Shared by the commands that write a named file; in convert it covers both the CSS and the --html
// page. dump writes to standard output only and does not list it.
const OptionSpec kForce{
    "force", nullptr, {}, "replace an output file even when it is read-only", &Options::force};
// checkNames removes the refused records before the export runs; without this flag the same names
// end the command with kRefusedNames.
const OptionSpec kSkipUnwritable{"skip-unwritable",
                                 nullptr,
                                 {},
                                 "leave out the styles whose names cannot be written as selectors, and "
                                 "list them",
                                 &Options::skipUnwritable};
// Both members are set, so the value is optional and must follow '='. runConvert tests the flag to
// decide whether to report, and compares the form with "json" only, so any other choice would come
// out as text.
const OptionSpec kReport{"report",
                         "FORMAT",
                         {"text", "json"},
                         "list per style each declaration as kept, kept respelled, changed, lost (with "
                         "its cause) or added, then a summary by cause, as text or, with --report=json, as "
                         "JSON (on standard output, or standard error when the CSS goes there)",
                         &Options::report,
                         &Options::reportForm};
// There is no flag: a non-empty path is what turns the page on.
const OptionSpec kHtml{"html",
                       "PAGE",
                       {},
                       "write a page that shows each style's declarations as written and as they came "
                       "back, with a specimen of each side",
                       nullptr,
                       &Options::html};
// The blocks go before the encoding is worked out, and the text kept for --report and --html is
// the shortened one, so declarations inside removed blocks do not appear there as lost.
const OptionSpec kSkipAtRuleBlocks{"skip-at-rule-blocks",
                                   nullptr,
                                   {},
                                   "hand the filter the text without its at-rule blocks (@media, @supports, "
                                   "@font-face ... and all they hold), and say how many were removed",
                                   &Options::skipAtRuleBlocks};
// A document that cannot be turned into JSON prints only an error, whereas the plain listing is
// printed first and its error reported afterwards.
const OptionSpec kJson{"json", nullptr, {}, "print the document as JSON, which build reads", &Options::json};

// The order of the rows is the order in the help and in the list of command names. The run
// functions index operands[0] and operands[1] without a check, relying on the parser to demand
// exactly as many operands as the row names. An option missing from a row is unknown to that
// command, and its Options member keeps the default.
const CommandSpec kCommands[] = {
    {"import",
     {"IN.css", "OUT.doc"},
     "convert CSS text into a host style document (import form)",
     "Runs the filter's import on the CSS text and writes the style document it returns.",
     "import article.css article.doc",
     {&kEncoding, &kStrict, &kSkipAtRuleBlocks, &kForce},
     runImport},
    {"export",
     {"IN.doc", "OUT.css"},
     "convert a host document (export form) into CSS text",
     "Runs the filter's export on a style document in the form a host holds (what wrap makes) "
     "and writes the CSS text it returns.",
     "export article.export.doc article.css",
     {&kSkipUnwritable, &kForce},
     runExport},
    {"dump",
     {"DOC"},
     "list a style document of either form, or print it as JSON",
     "Prints every header field, record and attribute entry of a style document by name; a "
     "document that breaks its own layout is listed as far as it holds together.",
     "dump article.doc",
     {&kJson},
     runDump},
    {"convert",
     {"IN.css", "OUT.css"},
     "import, wrap as a host would, export; print what was kept",
     "Imports the CSS text, wraps the records as a host would hold them, exports them again and "
     "says on standard error how many records and rules it kept.",
     "convert article.css article.roundtrip.css",
     {&kEncoding, &kStrict, &kSkipAtRuleBlocks, &kSkipUnwritable, &kReport, &kHtml, &kForce},
     runConvert},
    {"wrap",
     {"IN.doc", "OUT.doc"},
     "wrap import-form records into an export-form document as a host holds them",
     "Makes the export-form document that a host would hold for the records of an import-form "
     "document, with the host's \"not set\" value in every field the import left unset.",
     "wrap article.doc article.export.doc",
     {&kForce},
     runWrap},
    {"build",
     {"DOC.json", "OUT.doc"},
     "make a style document from the JSON that dump --json prints",
     "Makes the very bytes that the JSON describes.",
     "build article.json article.doc",
     {&kForce},
     runBuild},
};

// Only the help text comes from these rows; the commands return the constants directly, so a new
// code needs a row to be listed. The filter's own results are mapped, not passed on: its result 3
// becomes kOutOfMemory (6), while exit code 3 means a file error.
const ExitCode kExitCodes[] = {
    {kSuccess, "success"},
    {kFilterFailed, "the filter failed (its result code is printed)"},
    {kUsage, "usage: an unknown command or option, a missing or an extra operand"},
    {kFileError,
     "a file cannot be read or written (a read-only output needs --force), or an input is larger than the "
     "256 MiB the tool reads"},
    {kBadDocument, "a document of the wrong form, or one that does not hold together"},
    {kLostCharacters, "with --strict: characters that the ANSI code page cannot hold"},
    {kOutOfMemory, "out of memory (the tool's, or the filter's result 3)"},
    {kRefusedNames, "style names that cannot be written as selectors"},
};

}  // namespace

// The span views a static array, so pointers to its rows stay valid while the program runs.
std::span<const CommandSpec> commandTable() { return kCommands; }

std::span<const ExitCode> exitCodeTable() { return kExitCodes; }

// The loop must go by reference, because the returned address is kept in CommandLine::command and
// has to point at the table's row. The comparison is exact and case-sensitive, and nullptr means
// that no command has the name.
const CommandSpec* findCommand(const std::string& name) {
  for (const CommandSpec& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

}  // namespace cssfilter::tool
