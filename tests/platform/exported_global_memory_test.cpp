// The GlobalAlloc family of the public header, which a host uses to make the documents it
// passes in and to free the blocks it receives: natively the library's own exports, on
// Windows the system's. Either way the host's handles and the filter's are the same.
#include <gtest/gtest.h>

#include <algorithm>

#include "cssfilter/cssfilter.h"
#include "platform/global_memory.h"

namespace cssfilter::platform {
namespace {

TEST(GlobalMemory, PublicFunctionsShareHandlesWithTheFilter) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  ASSERT_NE(block, nullptr);
  block = GlobalReAlloc(block, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(globalSize(block), 64u);
  EXPECT_EQ(GlobalSize(block), 64u);

  auto* data = static_cast<unsigned char*>(globalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(std::all_of(data, data + 64, [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(GlobalLock(block), data);
  EXPECT_NE(GlobalUnlock(block), 0) << "one of the two locks is left";
  EXPECT_FALSE(globalUnlock(block));
  EXPECT_EQ(globalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block) << "already freed";
}

}  // namespace
}  // namespace cssfilter::platform
