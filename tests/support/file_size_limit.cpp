// The process's file size limit (RLIMIT_FSIZE) where there is one. The signal the system
// sends at the limit is ignored meanwhile, so the crossing write returns a short count.
#include "support/file_size_limit.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

namespace cssfilter::testing {

#if !defined(_WIN32)

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < bytes))
    return;
  previousSoft_ = limit.rlim_cur;
  previousHandler_ = reinterpret_cast<void*>(signal(SIGXFSZ, SIG_IGN));
  limit.rlim_cur = bytes;
  available_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!available_) signal(SIGXFSZ, reinterpret_cast<void (*)(int)>(previousHandler_));
}

FileSizeLimit::~FileSizeLimit() {
  if (!available_) return;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousSoft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, reinterpret_cast<void (*)(int)>(previousHandler_));
}

#else

FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

#endif

}  // namespace cssfilter::testing
