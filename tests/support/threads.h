// Runs a test's body on many threads that all start at once, so that their calls overlap.
#pragma once

#include <latch>
#include <thread>
#include <vector>

namespace cssfilter::testing {

// Calls body(t) for t = 0 .. threads - 1, each on a thread of its own, released together
// once all of them have started; returns when every one has finished.
template <typename Body>
void onThreadsAtOnce(int threads, Body body) {
  std::latch start(threads);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&start, &body, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (std::thread& thread : running) thread.join();
}

}  // namespace cssfilter::testing
