// The process side of bench/hostile on Linux: fork, a pipe and poll; the peak resident
// size from /proc, reset through clear_refs.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "hostile_process.h"

namespace hostile {
namespace {

// Bytes from a line such as "VmRSS:    2048 kB", which gives 2097152. `field` includes the colon;
// the number parse skips the blanks and stops at the unit. A field that is not found gives 0.
std::size_t statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0)
      return std::strtoull(line.c_str() + length + 1, nullptr, 10) * 1024;
  }
  return 0;
}

}  // namespace

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool threadSecondsAreFine() { return true; }

std::size_t startPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";  // peak resident size back to the current
  return statusField("VmRSS:");
}

std::size_t peakResidentBytes() { return statusField("VmHWM:"); }

Measure measureInChild(const std::function<Measure()>& run, const std::vector<std::string>&,
                       double limitSeconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  // The child inherits a copy of the buffer, so pending output is written first to keep it from
  // appearing twice.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const Measure m = run();
    const ssize_t wrote = write(pipeEnds[1], &m, sizeof m);
    // Leaves without running the exit handlers and static destructors inherited from the parent.
    _exit(wrote == sizeof m ? 0 : 1);
  }
  // With the parent's write end closed, a child that dies without answering ends the poll at once
  // instead of using up the limit.
  close(pipeEnds[1]);
  Measure m;
  pollfd wait{pipeEnds[0], POLLIN, 0};
  const int ready = poll(&wait, 1, static_cast<int>(limitSeconds * 1000));
  // A timeout, a poll error and a short read all end as a default Measure, whose `finished` is
  // false.
  if (ready <= 0 || read(pipeEnds[0], &m, sizeof m) != sizeof m) {
    kill(child, SIGKILL);
    m = Measure{};
  }
  close(pipeEnds[0]);
  // Reaps the child, killed or not, so repeated runs leave no zombies.
  waitpid(child, nullptr, 0);
  return m;
}

int runChild(const std::function<Measure()>&) { return 2; }  // children are forks here

}  // namespace hostile
