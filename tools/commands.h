// The tool's commands, each run with the options and operands the command line gave.
// Each returns the exit code and has said on standard error what went wrong.
#pragma once

#include "command_table.h"

namespace cssfilter::tool {

int runImport(const Options& options);
int runExport(const Options& options);
int runDump(const Options& options);
int runConvert(const Options& options);
int runWrap(const Options& options);
int runBuild(const Options& options);

// Runs `command`: its messages name it after the program, and running out of memory is
// reported as such (kOutOfMemory).
int runCommand(const CommandSpec& command, const Options& options);

// "cssfilter tool 1.2.3\nlibrary 1.2.3 (/path/to/libcssfilter.so.1.2.3)".
std::string versionText();

}  // namespace cssfilter::tool
