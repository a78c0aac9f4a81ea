// Reading the command line against the command table, and the help made from it.
#include "command_line.h"

#include <cstddef>
#include <string_view>

#include "tool_files.h"

namespace cssfilter::tool {
namespace {

// substr clamps to the length of the text, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The action stays at its default, UsageError, and the options start afresh, so nothing that was
// parsed before the error reaches the caller.
CommandLine usageError(const CommandSpec* command, std::string error) {
  CommandLine line;
  line.command = command;
  line.error = std::move(error);
  return line;
}

// Three choices read "auto, ansi or utf-8" and two read "text or json". The first item is tested
// before the last, so a single choice gets no separator.
std::string choiceList(const OptionSpec& option) {
  std::string text;
  for (std::size_t i = 0; i < option.choices.size(); ++i)
    text += (i == 0 ? "" : i + 1 == option.choices.size() ? " or " : ", ") + std::string(option.choices[i]);
  return text;
}

// Names match exactly, without abbreviations, and only among the options that this command's row
// lists; nullptr means the command does not take the option.
const OptionSpec* findOption(const CommandSpec& command, std::string_view name) {
  for (const OptionSpec* option : command.options)
    if (name == option->name) return option;
  return nullptr;
}

// Sets `option` from `value` (absent for a flag written without one); an error text or "".
std::string applyOption(const OptionSpec& option, const std::string* value, Options& options) {
  const std::string shown = std::string("--") + option.name;
  if (option.flag != nullptr) {
    // Only a flag with no value member refuses a value: "--strict=yes" fails here, while
    // "--report=json" goes on to the checks below.
    if (value != nullptr && option.value == nullptr) return shown + " takes no value";
    options.*option.flag = true;
    // The value member keeps its default, so a bare "--report" leaves reportForm at "text".
    if (value == nullptr) return "";  // a flag that may take a value, given none
  }
  if (value == nullptr)
    return shown + " needs a value" + (option.choices.empty() ? "" : ": " + choiceList(option));
  if (!option.choices.empty()) {
    bool known = false;
    for (const char* choice : option.choices) known = known || *value == choice;
    // For example "--encoding: 'latin1' is not auto, ansi or utf-8".
    if (!known) return shown + ": '" + *value + "' is not " + choiceList(option);
  }
  // A repeated option overwrites the earlier value, so the last one given counts.
  options.*option.value = *value;
  return "";
}

// Walks the arguments once from `first`, and the first bad option ends the walk. Operands are only
// collected on the way and counted at the end, since options may stand between or after them.
CommandLine parseCommand(const CommandSpec& command, const std::vector<std::string>& arguments,
                         std::size_t first) {
  CommandLine line;
  line.command = &command;
  bool optionsEnded = false;
  for (std::size_t i = first; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" names standard input or output, so it is an operand although it starts with a
    // dash.
    if (optionsEnded || argument == "-" || !startsWith(argument, "-")) {
      line.options.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Help wins over whatever follows it and over missing operands, but not over an error found in
    // an earlier argument.
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    const std::size_t equals = argument.find('=');
    // The argument has at least two characters here, because "-" was taken above, so position 2 is
    // within range for substr. In "--encoding=utf-8" the '=' is at 10 and the name is the 8
    // characters from 2. Only the first '=' splits, so "--html=a=b" has the value "a=b".
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = startsWith(argument, "--") ? findOption(command, name) : nullptr;
    if (option == nullptr)
      return usageError(&command, "unknown option '" + shownName(argument.substr(0, equals)) + "'");
    std::string value;
    // Stays nullptr when no value was written, which differs from an empty value as in "--html=".
    // It points at `value` or into `arguments`, and both outlive the call to applyOption.
    const std::string* given = nullptr;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
      given = &value;
    } else if (option->value != nullptr && option->flag == nullptr && i + 1 < arguments.size()) {
      // The next argument is taken as the value whatever it looks like, even when it starts with
      // "-", and the increment keeps it from being read again. A flag with an optional value never
      // gets here, so in "--report json" the word json is an operand.
      given = &arguments[++i];
    }
    if (std::string error = applyOption(*option, given, line.options); !error.empty())
      return usageError(&command, error);
  }
  const std::vector<std::string>& operands = line.options.operands;
  // The number of operands found is also the index of the first missing one: "import a.css" has
  // one, so operands[1], OUT.doc, is named.
  if (operands.size() < command.operands.size())
    return usageError(&command, std::string("missing operand ") + command.operands[operands.size()]);
  if (operands.size() > command.operands.size())
    return usageError(&command, "unexpected operand '" + shownName(operands[command.operands.size()]) + "'");
  line.action = CommandLine::Action::Run;
  return line;
}

std::string commandNames() {
  std::string text;
  const auto commands = commandTable();
  for (std::size_t i = 0; i < commands.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::string(commands[i].name);
  return text;
}

// `text` broken into lines of at most 80 columns at blanks, each line indented by `indent`.
std::string wrapped(std::string_view text, std::size_t indent) {
  // Counts the indent but not the line feed. With indent 6 and 70 characters in the line, a word
  // of 3 still fits (6 + 70 + 1 + 3 = 80) and a word of 4 starts a new line.
  constexpr std::size_t kWidth = 80;
  std::string out, line;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // An empty line is never broken, so a word wider than the line stands alone and overlong
    // instead of producing a blank line.
    if (!line.empty() && indent + line.size() + 1 + word.size() > kWidth) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

std::string exitCodesText() {
  std::string text = "Exit codes:\n";
  for (const ExitCode& row : exitCodeTable()) {
    // The code in the indent of the meaning's first line: " 11  style names ...".
    std::string lines = wrapped(row.meaning, 6);
    const std::string code = std::to_string(row.code);
    // Right-aligns the code to end in the third column: "0" goes to index 2 and "11" to index 1.
    // This overwrites blanks of the six-column indent, so the meaning must not be empty and the
    // code can have three digits at most.
    lines.replace(3 - code.size(), code.size(), code);
    text += lines;
  }
  return text;
}

// Table summaries are kept in lower case without a full stop; the help capitalises them here and
// adds the stop itself.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

// Brackets mark a value that may be left out: "--report[=FORMAT]".
std::string optionForm(const OptionSpec& option) {
  std::string text = std::string("--") + option.name;
  if (option.valueName != nullptr)
    text += option.flag != nullptr ? std::string("[=") + option.valueName + "]"
                                   : std::string("=") + option.valueName;
  return text;
}

std::string usageOperands(const CommandSpec& command) {
  std::string text = "[OPTIONS]";
  for (const char* operand : command.operands) text += std::string(" ") + operand;
  return text;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return usageError(nullptr, "missing command (one of " + commandNames() + ")");
  const std::string& first = arguments[0];
  // The command stays nullptr, which makes helpText write the page for the whole program.
  // Arguments after this one are not looked at.
  if (first == "--help" || first == "-h") {
    CommandLine line;
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (first == "--version") {
    CommandLine line;
    line.action = CommandLine::Action::Version;
    return line;
  }
  // Tested before the command lookup, so that a leading "--frob" is reported as an option and not
  // as an unknown command.
  if (startsWith(first, "-")) return usageError(nullptr, "unknown option '" + shownName(first) + "'");
  const CommandSpec* command = findCommand(first);
  if (command == nullptr)
    return usageError(nullptr, "unknown command '" + shownName(first) + "' (one of " + commandNames() + ")");
  return parseCommand(*command, arguments, 1);
}

// Without a command, both the prefix and the hint leave its name out, and the hint becomes
// "cssfilter --help".
std::string usageErrorText(const CommandLine& line) {
  const std::string where = line.command != nullptr ? std::string(line.command->name) + ": " : "";
  const std::string help = std::string(kProgram) +
                           (line.command != nullptr ? std::string(" ") + line.command->name : "") + " --help";
  return std::string(kProgram) + ": " + where + line.error + "\nTry '" + help + "' for more information.\n";
}

std::string helpText(const CommandSpec* command) {
  const std::string program = kProgram;
  std::string text;
  if (command == nullptr) {
    text += "Usage: " + program + " COMMAND [OPTIONS] OPERAND...\n";
    text += "       " + program + " COMMAND --help\n";
    text += "       " + program + " --help | --version\n";
    text += capitalised(kProgramSummary) + ".\n\nCommands:\n";
    for (const CommandSpec& each : commandTable())
      text += "  " + std::string(each.name) + " " + usageOperands(each) + "\n" + wrapped(each.summary, 6);
    text += "\nExamples:\n";
    for (const CommandSpec& each : commandTable()) text += "  " + program + " " + each.example + "\n";
    text += "\n" + wrapped(kOperandNotes, 0) + "\n";
    return text + exitCodesText();
  }
  text += "Usage: " + program + " " + command->name + " " + usageOperands(*command) + "\n";
  text += capitalised(command->summary) + ".\n\n" + wrapped(command->description, 0) + "\nOptions:\n";
  for (const OptionSpec* option : command->options)
    text += "  " + optionForm(*option) + "\n" + wrapped(option->help, 6);
  // Written by hand because parseCommand handles help itself, and no command's row lists it.
  text += "  -h, --help\n      show this help\n";
  text += "\nExample:\n  " + program + " " + command->example + "\n\n";
  return text + exitCodesText();
}

}  // namespace cssfilter::tool
