// The busy cursor, the screen resolution and the system colours.
#include "platform/user_interface.h"

#include <gtest/gtest.h>

#include <thread>

namespace cssfilter::platform {
namespace {

// Checks the cursor calls, the screen resolution and the system colours. The cursor tests save and
// restore: setCursor returns the cursor it replaces, and the test puts that one back at the end so
// that later tests start from the same state. The second of them starts another thread to show
// that each thread has its own current cursor.
TEST(UserInterface, WaitCursorIsSetAndRestored) {
  CursorHandle wait = loadWaitCursor();
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(loadWaitCursor(), wait) << "the system cursor is shared, not loaded anew";

  CursorHandle previous = setCursor(wait);
  EXPECT_EQ(currentCursor(), wait);
  EXPECT_EQ(setCursor(previous), wait) << "setting returns the cursor it replaces";
  EXPECT_EQ(currentCursor(), previous);
}

TEST(UserInterface, CursorBelongsToTheThread) {
  CursorHandle wait = loadWaitCursor();
  CursorHandle previous = setCursor(wait);
  // Starts as the very value the check below rejects, so the test passes only if the other thread
  // stored something else.
  CursorHandle seenByOther = wait;
  CursorHandle setByOther = nullptr;
  std::thread other([&] {
    seenByOther = currentCursor();
    setCursor(nullptr);
    setByOther = currentCursor();
  });
  other.join();
  EXPECT_NE(seenByOther, wait) << "another thread does not see this thread's cursor";
  EXPECT_EQ(setByOther, nullptr);
  EXPECT_EQ(currentCursor(), wait) << "another thread's change leaves this thread's cursor";
  setCursor(previous);
}

TEST(UserInterface, ScreenResolution) { EXPECT_EQ(screenPixelsPerInchX(), 96); }

TEST(UserInterface, SystemColours) {
  for (int index = 0; index <= 30; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(systemColour(index) >> 24, 0u) << "a colour value has no top byte";
  }
  constexpr int kWindow = 5, kWindowText = 8;
  EXPECT_NE(systemColour(kWindow), systemColour(kWindowText));
  EXPECT_EQ(systemColour(-1), 0u);
  EXPECT_EQ(systemColour(1000), 0u);
}

}  // namespace
}  // namespace cssfilter::platform
