// The tool's commands, their operands and options, and its exit codes, written once: the
// argument parser, --help, the manual page and the shell completions are all made from
// these tables.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace cssfilter::tool {

// What the parser found on the command line for the chosen command.
struct Options {
  std::vector<std::string> operands;
  std::string encoding = "auto";
  bool json = false;
  bool skipUnwritable = false;
  bool report = false;
  std::string reportForm = "text";  // --report=FORMAT: text or json
  std::string html;                 // --html=PAGE: the page to write
  bool skipAtRuleBlocks = false;
  bool strict = false;
  bool force = false;
};

// An option of one or more commands: a flag (`flag` set) or an option with a value
// (`value` set, written `--name=VALUE` or `--name VALUE`, one of `choices` when there are any).
// With both set, a flag that may be given a value, written `--name=VALUE` only.
struct OptionSpec {
  const char* name;       // without the leading "--"
  const char* valueName;  // "NAME" in the help; nullptr for a flag
  std::vector<const char*> choices;
  const char* help;
  bool Options::*flag = nullptr;
  std::string Options::*value = nullptr;
};

struct CommandSpec {
  const char* name;
  std::vector<const char*> operands;  // in order, every one required
  const char* summary;                // lower case, no final full stop
  const char* description;            // a paragraph for the command's --help and the manual
  const char* example;                // one command line, without the program name
  std::vector<const OptionSpec*> options;
  int (*run)(const Options&);
};

struct ExitCode {
  int code;
  const char* meaning;
};

// Exit codes, also written in ExitCode rows so that --help and the manual list them.
inline constexpr int kSuccess = 0;
inline constexpr int kFilterFailed = 1;  // the filter returned a result code other than 0
inline constexpr int kUsage = 2;
inline constexpr int kFileError = 3;       // an input cannot be read or an output cannot be written
inline constexpr int kBadDocument = 4;     // a document of the wrong form, or one that does not hold together
inline constexpr int kLostCharacters = 5;  // --strict: characters the code page cannot hold
inline constexpr int kOutOfMemory = 6;
inline constexpr int kRefusedNames = 11;  // style names the export refuses, as its result 11

inline constexpr const char* kProgram = "cssfilter";
inline constexpr const char* kProgramSummary =
    "convert CSS text to host style documents and back, through the filter library";
inline constexpr const char* kOperandNotes =
    "A file named - is standard input or standard output. Every argument after -- is an "
    "operand, so that a file whose name starts with - can be named.";

std::span<const CommandSpec> commandTable();
std::span<const ExitCode> exitCodeTable();
const CommandSpec* findCommand(const std::string& name);

}  // namespace cssfilter::tool
