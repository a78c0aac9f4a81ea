// The tool's manual page and shell completions, made from its command table, so that they
// name exactly the commands, operands and options that the tool reads.
#pragma once

#include <string>

namespace cssfilter::tool {

// cssfilter(1) in the man macros of groff.
std::string manualPage();
// A bash completion: commands, each command's options and their values, then file names.
std::string bashCompletion();
// The same for zsh (its #compdef file _cssfilter), with each option's help.
std::string zshCompletion();

}  // namespace cssfilter::tool
