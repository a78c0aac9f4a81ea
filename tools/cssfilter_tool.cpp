// cssfilter: the filter on the command line. Reads the command line against the command
// table and runs the chosen command; see commands.h.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "tool_files.h"

namespace {

using cssfilter::tool::CommandLine;

// Help and version text go to standard output, which may fail like any output.
int printed(const std::string& text, const cssfilter::tool::CommandSpec* command) {
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  cssfilter::tool::FileError error;
  if (cssfilter::tool::writeWholeFile("-", bytes, false, error)) return cssfilter::tool::kSuccess;
  const std::string where = command != nullptr ? std::string(command->name) + ": " : "";
  std::fprintf(stderr, "cssfilter: %s%s: %s\n", where.c_str(), error.path.c_str(), error.reason.c_str());
  return cssfilter::tool::kFileError;
}

}  // namespace

int main(int argc, char** argv) {
  cssfilter::tool::prepareStreams();
  try {
    const CommandLine line =
        cssfilter::tool::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
      case CommandLine::Action::Help:
        return printed(cssfilter::tool::helpText(line.command), line.command);
      case CommandLine::Action::Version:
        return printed(cssfilter::tool::versionText() + "\n", nullptr);
      case CommandLine::Action::UsageError:
        std::fputs(cssfilter::tool::usageErrorText(line).c_str(), stderr);
        return cssfilter::tool::kUsage;
      case CommandLine::Action::Run:
        break;
    }
    return cssfilter::tool::runCommand(*line.command, line.options);
  } catch (const std::bad_alloc&) {
    std::fputs("cssfilter: out of memory\n", stderr);
    return cssfilter::tool::kOutOfMemory;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cssfilter: unexpected failure: %s\n", e.what());
    return cssfilter::tool::kFilterFailed;
  }
}
