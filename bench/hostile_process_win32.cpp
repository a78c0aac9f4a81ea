// The process side of bench/hostile on Windows (and under Wine): the program started
// again for each run, its measure read as one line of integers from its output; the
// thread's times from GetThreadTimes, the peak from the process's memory counters.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostile_process.h"

namespace hostile {
namespace {

double seconds(const FILETIME& time) {
  const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return static_cast<double>(ticks) * 1e-7;  // 100 ns ticks
}

PROCESS_MEMORY_COUNTERS memoryCounters() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters;
}

// A command line argument in quotes, for the paths and words this program passes.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

double threadSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  return seconds(kernel) + seconds(user);
}

bool threadSecondsAreFine() { return false; }

std::size_t startPeak() { return memoryCounters().WorkingSetSize; }

std::size_t peakResidentBytes() { return memoryCounters().PeakWorkingSetSize; }

Measure measureInChild(const std::function<Measure()>&, const std::vector<std::string>& childArguments,
                       double limitSeconds) {
  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return {};
  std::wstring commandLine = quoted(program);
  for (const std::string& argument : childArguments)
    commandLine += L" " + quoted(std::wstring(argument.begin(), argument.end()));

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &child);
  CloseHandle(writeEnd);
  Measure m;
  if (!started) {
    CloseHandle(readEnd);
    return m;
  }
  if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(limitSeconds * 1000)) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
  } else {
    // The child writes its one line at its very end, well within the pipe's buffer.
    char line[256];
    DWORD got = 0;
    if (ReadFile(readEnd, line, sizeof line - 1, &got, nullptr) && got > 0) {
      line[got] = '\0';
      unsigned long long cpuNs, wallNs, in, out, peak;
      int code;
      if (std::sscanf(line, "%llu %llu %llu %llu %llu %d", &cpuNs, &wallNs, &in, &out, &peak, &code) == 6) {
        m = {
            static_cast<double>(cpuNs) * 1e-9, static_cast<double>(wallNs) * 1e-9, in, out, peak, code, true};
      }
    }
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(readEnd);
  return m;
}

int runChild(const std::function<Measure()>& run) {
  const Measure m = run();
  std::printf("%llu %llu %llu %llu %llu %d\n", static_cast<unsigned long long>(m.seconds * 1e9),
              static_cast<unsigned long long>(m.wallSeconds * 1e9),
              static_cast<unsigned long long>(m.inputBytes), static_cast<unsigned long long>(m.outputBytes),
              static_cast<unsigned long long>(m.peakBytes), m.code);
  std::fflush(stdout);
  return 0;
}

}  // namespace hostile
