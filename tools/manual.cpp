// The manual page and the shell completions, written from the command table.
#include "manual.h"

#include <string_view>

#include "command_line.h"
#include "command_table.h"

namespace cssfilter::tool {
namespace {

const char kGeneratedBy[] = "Made by cssfilter_manual from tools/command_table.cpp; do not edit.";

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Text for a roff body line: backslashes and hyphens escaped, and a leading dot or quote
// kept from being read as a request.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string manualOption(const OptionSpec& option) {
  std::string text = ".TP\n.B \\-\\-" + roff(option.name);
  if (option.valueName != nullptr)
    text += (option.flag != nullptr ? "[=\\fI" : "=\\fI") + roff(option.valueName) +
            (option.flag != nullptr ? "\\fR]" : "\\fR");
  return text + "\n" + roff(capitalised(option.help)) + ".\n";
}

std::string manualSynopsis(const CommandSpec& command) {
  std::string text = ".B " + std::string(kProgram) + " " + command.name + "\n[\\fIOPTIONS\\fR]";
  for (const char* operand : command.operands) text += " \\fI" + roff(operand) + "\\fR";
  return text + "\n.br\n";
}

// A word list for a shell: "import export dump".
std::string commandWords() {
  std::string text;
  for (const CommandSpec& command : commandTable())
    text += (text.empty() ? "" : " ") + std::string(command.name);
  return text;
}

// Text inside a zsh single-quoted argument's [help]: quotes closed and reopened, brackets
// and backslashes escaped.
std::string zshHelp(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else if (c == '[' || c == ']' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string manualPage() {
  std::string page = std::string(".\\\" ") + kGeneratedBy + "\n";
  page += ".TH CSSFILTER 1 \"\" cssfilter \"User Commands\"\n";
  page += ".SH NAME\ncssfilter \\- " + roff(kProgramSummary) + "\n";
  page += ".SH SYNOPSIS\n";
  for (const CommandSpec& command : commandTable()) page += manualSynopsis(command);
  page += ".B " + std::string(kProgram) + "\n.I COMMAND\n.B \\-\\-help\n.br\n";
  page += ".B " + std::string(kProgram) + "\n.BR \\-\\-help \" | \" \\-\\-version\n";
  page += ".SH DESCRIPTION\n" + roff(capitalised(kProgramSummary)) + ".\n";
  page += "The import and the export run through the library's C interface, as a host runs them.\n";
  page += ".PP\n" + roff(kOperandNotes) + "\n";
  page += ".SH COMMANDS\n";
  for (const CommandSpec& command : commandTable()) {
    page += ".SS " + std::string(command.name) + "\n" + manualSynopsis(command);
    page += ".PP\n" + roff(capitalised(command.summary)) + ". " + roff(command.description) + "\n";
    for (const OptionSpec* option : command.options) page += manualOption(*option);
    page += ".TP\n.BR \\-h \", \" \\-\\-help\nShow the command's help.\n";
    page += ".PP\nExample:\n.PP\n.RS\n.B " + std::string(kProgram) + " " + roff(command.example) + "\n.RE\n";
  }
  page += ".SH OPTIONS\n.TP\n.BR \\-h \", \" \\-\\-help\nShow the commands and exit codes.\n";
  page += ".TP\n.B \\-\\-version\nShow the tool's version and the loaded library's.\n";
  page += ".SH \"EXIT STATUS\"\n";
  for (const ExitCode& row : exitCodeTable())
    page += ".TP\n.B " + std::to_string(row.code) + "\n" + roff(capitalised(row.meaning)) + ".\n";
  return page;
}

std::string bashCompletion() {
  std::string text = std::string("# bash completion for cssfilter. ") + kGeneratedBy + "\n";
  text += "_cssfilter() {\n";
  text += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n";
  text += "  for ((i = 1; i < COMP_CWORD; i++)); do\n";
  text += "    [[ ${COMP_WORDS[i]} != -* ]] && { command=${COMP_WORDS[i]}; break; }\n";
  text += "  done\n";
  text += "  if [[ -z $command ]]; then\n";
  text += "    COMPREPLY=($(compgen -W '" + commandWords() + " --help --version' -- \"$cur\"))\n";
  text += "    return\n  fi\n";
  // bash splits "--encoding=utf" at the "=": a value is the word after "=" or, for an
  // option whose value is not optional, the word after the option.
  text += "  local equals=\n";
  text += "  [[ $cur == = ]] && { cur=; equals==; }\n";
  text += "  [[ $prev == = ]] && { prev=${COMP_WORDS[COMP_CWORD-2]}; equals==; }\n";
  text += "  case $command:$prev$equals in\n";
  for (const CommandSpec& command : commandTable())
    for (const OptionSpec* option : command.options) {
      if (option->choices.empty()) continue;
      std::string words;
      for (const char* choice : option->choices) words += (words.empty() ? "" : " ") + std::string(choice);
      const std::string key = std::string(command.name) + ":--" + option->name;
      text += "    " + (option->flag != nullptr ? key + "=" : key + "|" + key + "=") +
              ") COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\")); return ;;\n";
    }
  text += "  esac\n";
  text += "  if [[ $cur == -* ]]; then\n    local options\n    case $command in\n";
  for (const CommandSpec& command : commandTable()) {
    std::string words;
    for (const OptionSpec* option : command.options) words += "--" + std::string(option->name) + " ";
    text += "      " + std::string(command.name) + ") options='" + words + "--help' ;;\n";
  }
  text += "    esac\n    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n    return\n  fi\n";
  text += "  COMPREPLY=($(compgen -f -- \"$cur\"))\n";
  text += "}\ncomplete -o filenames -F _cssfilter cssfilter\n";
  return text;
}

std::string zshCompletion() {
  std::string text =
      std::string("#compdef cssfilter\n# zsh completion for cssfilter. ") + kGeneratedBy + "\n";
  text += "_cssfilter() {\n  local state line\n  local -a commands\n";
  text += "  commands=(\n";
  for (const CommandSpec& command : commandTable())
    text += "    '" + std::string(command.name) + ":" + zshHelp(command.summary) + "'\n";
  text += "  )\n";
  text += "  _arguments -C '(- *)'{-h,--help}'[show the help]' '(- *)--version[show the version]' \\\n";
  text += "    '1:command:->command' '*::argument:->argument' && return\n";
  text += "  case $state in\n    command) _describe command commands ;;\n    argument)\n";
  text += "      case $line[1] in\n";
  for (const CommandSpec& command : commandTable()) {
    text += "        " + std::string(command.name) + ") _arguments";
    for (const OptionSpec* option : command.options) {
      text += " \\\n            '--" + std::string(option->name);
      if (option->valueName != nullptr) {
        std::string words;
        for (const char* choice : option->choices) words += (words.empty() ? "" : " ") + std::string(choice);
        // "=-" and "::": a value that is optional comes only after "=".
        const bool optional = option->flag != nullptr;
        text += std::string(optional ? "=-[" : "=[") + zshHelp(option->help) + "]" + (optional ? "::" : ":") +
                zshHelp(option->valueName) + ":" + (words.empty() ? "_files" : "(" + words + ")") + "'";
      } else {
        text += "[" + zshHelp(option->help) + "]'";
      }
    }
    text += " \\\n            '(- *)'{-h,--help}'[show the help]'";
    for (std::size_t i = 0; i < command.operands.size(); ++i)
      text += " \\\n            '" + std::to_string(i + 1) + ":" + zshHelp(command.operands[i]) + ":_files'";
    text += " ;;\n";
  }
  text += "      esac ;;\n  esac\n}\n_cssfilter \"$@\"\n";
  return text;
}

}  // namespace cssfilter::tool
