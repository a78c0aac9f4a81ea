// The tool's command line, read against its command table: the command, its options
// (`--name`, `--name=VALUE`, `--name VALUE`, anywhere among the operands, `--` ending them)
// and its operands, and the help texts made from the same table.
#pragma once

#include <string>
#include <vector>

#include "command_table.h"

namespace cssfilter::tool {

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::UsageError;
  const CommandSpec* command = nullptr;  // Run, and Help or UsageError of one command
  Options options;
  std::string error;  // UsageError: lower case, without the program and command names
};

// Reads `arguments` (the program's name excluded). Never fails otherwise: what it cannot
// use is a UsageError saying why.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The program's help (command nullptr) or one command's: usage lines with the operands,
// options, an example and the exit codes.
std::string helpText(const CommandSpec* command);

// The two lines of a usage error: "cssfilter: import: unknown option '--frob'" and the hint
// "Try 'cssfilter import --help' for more information.", each ending in a line feed.
std::string usageErrorText(const CommandLine& line);

// "[OPTIONS] IN.css OUT.doc": a command's usage after its name.
std::string usageOperands(const CommandSpec& command);

// "--encoding=NAME" or "--json".
std::string optionForm(const OptionSpec& option);

}  // namespace cssfilter::tool
