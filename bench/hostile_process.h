// The process side of bench/hostile, one implementation per system: every run in a child
// process of its own, stopped when it takes too long, and the figures of the calling
// process that a run reads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

struct Measure {
  double seconds = 0;      // processor time of the importing thread
  double wallSeconds = 0;  // elapsed
  std::size_t inputBytes = 0;
  std::size_t outputBytes = 0;
  std::size_t peakBytes = 0;
  int code = -1;
  bool finished = false;
};

// The calling thread's processor time, user and system, which other work on a busy
// machine disturbs less than the elapsed time.
double threadSeconds();
// Whether threadSeconds counts finely enough to compare runs of a few milliseconds; where
// it does not (Windows and Wine count in ticks of 10 ms or more) the ratios take the
// elapsed times.
bool threadSecondsAreFine();
// Starts the peak resident size afresh where the system allows it (Linux; on Windows the
// peak is the process's since it started) and returns the resident size now.
std::size_t startPeak();
// The largest resident size since startPeak.
std::size_t peakResidentBytes();

// The measure of `run`, made in a child process of its own; one that has not answered
// after `limitSeconds` is stopped and comes back unfinished. Where the system forks, the
// child calls `run`; on Windows the program is started again with `childArguments`, and
// its main hands those to runChild.
Measure measureInChild(const std::function<Measure()>& run, const std::vector<std::string>& childArguments,
                       double limitSeconds);
// In a child started with childArguments: runs `run` and hands its measure to the parent.
int runChild(const std::function<Measure()>& run);

}  // namespace hostile
