// Reading the host's document: the beginning copied for the table's search, every other
// byte read once, forward, and never again.
#include "export/document_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "format/filter_failure.h"

namespace cssfilter {
namespace {

std::vector<unsigned char> counting(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  return bytes;
}

TEST(DocumentReader, TheBeginningIsACopyThatGrowsOnRequest) {
  std::vector<unsigned char> host = counting(1000);
  const unsigned char header[] = {0xAA, 0xBB};
  DocumentReader document(host.data(), host.size(), header, sizeof header);
  EXPECT_EQ(document.beginning(0).size(), 2u);
  EXPECT_EQ(*document.beginning(0).readAt<std::uint8_t>(1), 0xBB)
      << "the header as given, not as the host holds it";

  const ByteView beginning = document.beginning(100);
  ASSERT_EQ(beginning.size(), 100u);
  EXPECT_EQ(*beginning.readAt<std::uint8_t>(50), host[50]);
  host[50] = 0;  // a change the host makes afterwards is not seen
  EXPECT_EQ(*document.beginning(100).readAt<std::uint8_t>(50), counting(51)[50]);
  EXPECT_FALSE(document.beginningIsWhole());
  EXPECT_EQ(document.beginning(5000).size(), 1000u);
  EXPECT_TRUE(document.beginningIsWhole());
}

TEST(DocumentReader, ReadsMoveForwardAndStayInsideTheBlock) {
  const std::vector<unsigned char> host = counting(1000);
  DocumentReader document(host.data(), host.size(), nullptr, 0);
  document.beginning(100);
  unsigned char out[300] = {};
  ASSERT_TRUE(document.read(90, 20, out)) << "part copy, part host";
  EXPECT_TRUE(std::equal(out, out + 20, host.begin() + 90));
  ASSERT_TRUE(document.read(110, 10, out));
  EXPECT_TRUE(std::equal(out, out + 10, host.begin() + 110));
  ASSERT_TRUE(document.read(500, 0, out));
  EXPECT_TRUE(document.read(10, 20, out)) << "the copied beginning may be read again";

  EXPECT_FALSE(document.read(990, 11, out));
  EXPECT_FALSE(document.read(1001, 0, out));
  // Going back over bytes read from the host, or growing the beginning over them, would read
  // them a second time.
  EXPECT_THROW(document.read(115, 10, out), FilterFailure);
  EXPECT_THROW(document.beginning(200), FilterFailure);
  ASSERT_TRUE(document.read(120, 300, out));
  EXPECT_TRUE(std::equal(out, out + 300, host.begin() + 120));
}

}  // namespace
}  // namespace cssfilter
