// Large-page advice on Windows: large pages there need a privilege a filter does not hold,
// so the advice is dropped.
#include "platform/large_pages.h"

namespace cssfilter::platform {

void adviseLargePages(void*, std::size_t) {}

}  // namespace cssfilter::platform
