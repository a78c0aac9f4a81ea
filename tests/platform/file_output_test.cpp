// File output on a temporary file: cutting at the position, single writes, and failures on
// handles that cannot write.
#include "platform/file_output.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/temp_file.h"

namespace cssfilter::platform {
namespace {

using cssfilter::testing::TempFile;

// Writes short texts through writeFile to a temporary file, then checks the byte counts, the
// position and the contents that writing and cutting leave behind. writeText passes the length
// without the terminating zero, so the counts equal the visible characters. The second test
// repeats both calls on handles that must refuse them.
bool writeText(FileHandle file, const char* text, std::uint32_t& written) {
  return writeFile(file, text, static_cast<std::uint32_t>(std::strlen(text)), written);
}

TEST(FileOutput, CutsAtThePositionAndWritesFromThere) {
  TempFile file;
  std::uint32_t written = 0;
  ASSERT_TRUE(writeText(file.handle(), "hello world", written));
  EXPECT_EQ(written, 11u);

  // Position 5 lies just after "hello", so the cut drops the six bytes of " world".
  file.seek(5);
  ASSERT_TRUE(setEndOfFile(file.handle()));
  EXPECT_EQ(file.position(), 5u) << "cutting does not move the position";
  EXPECT_EQ(file.contents(), "hello");

  ASSERT_TRUE(writeText(file.handle(), "!", written));
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(file.contents(), "hello!");

  ASSERT_TRUE(writeFile(file.handle(), "", 0, written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(file.contents(), "hello!");
}

TEST(FileOutput, HandlesThatCannotWriteFail) {
  TempFile file;
  std::uint32_t written = 0;
  ASSERT_TRUE(writeText(file.handle(), "kept", written));

  FileHandle readOnly = file.readOnlyHandle();
  // A nonzero start value shows that the failing write itself sets the count to 0.
  written = 99;
  EXPECT_FALSE(writeText(readOnly, "lost", written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(setEndOfFile(readOnly));
  EXPECT_EQ(file.contents(), "kept");

  EXPECT_FALSE(writeText(invalidFileHandle(), "lost", written));
  EXPECT_FALSE(setEndOfFile(invalidFileHandle()));
}

}  // namespace
}  // namespace cssfilter::platform
