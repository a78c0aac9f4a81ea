// Bounds-checked little-endian views: every read and write that would leave the buffer is
// refused, at its last byte, with offsets near the top of the address range, and through a
// field's base; refused writes change nothing.
#include "format/byte_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace cssfilter {
namespace {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

using Word = Field<std::uint16_t, 2>;  // bytes 2 and 3 of a structure

TEST(ByteView, ReadsLittleEndianInsideTheViewOnly) {
  const std::array<unsigned char, 6> bytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF};
  const ByteView view(bytes.data(), bytes.size());
  EXPECT_EQ(view.readAt<std::uint32_t>(0), 0x04030201u);
  EXPECT_EQ(view.readAt<std::uint16_t>(4), 0xFFFEu);
  EXPECT_EQ(view.readAt<std::int16_t>(4), -2);
  EXPECT_EQ(view.readAt<std::uint16_t>(5), std::nullopt);  // one byte short
  EXPECT_EQ(view.readAt<std::uint8_t>(6), std::nullopt);
  EXPECT_EQ(view.readAt<std::uint8_t>(kMax), std::nullopt);
  EXPECT_EQ(view.read<Word>(), 0x0403u);
  EXPECT_EQ(view.read<Word>(2), 0xFFFEu);
  EXPECT_EQ(view.read<Word>(3), std::nullopt);
  EXPECT_EQ(view.read<Word>(kMax - 1), std::nullopt);  // the base plus the offset would wrap
}

TEST(ByteView, ContainsAndSlice) {
  const std::array<unsigned char, 4> bytes = {1, 2, 3, 4};
  const ByteView view(bytes.data(), bytes.size());
  const std::pair<std::size_t, std::size_t> inside[] = {{0, 0}, {0, 4}, {4, 0}, {3, 1}};
  const std::pair<std::size_t, std::size_t> outside[] = {{5, 0}, {4, 1}, {1, 4}, {1, kMax}, {kMax, 2}};
  for (const auto& [offset, length] : inside)
    EXPECT_TRUE(view.contains(offset, length)) << offset << "+" << length;
  for (const auto& [offset, length] : outside)
    EXPECT_FALSE(view.contains(offset, length)) << offset << "+" << length;
  const auto slice = view.slice(1, 2);
  ASSERT_TRUE(slice.has_value());
  EXPECT_EQ(slice->size(), 2u);
  EXPECT_EQ(slice->readAt<std::uint16_t>(0), 0x0302u);
  EXPECT_EQ(slice->readAt<std::uint16_t>(1), std::nullopt);  // the slice's end, not the buffer's
  EXPECT_EQ(view.slice(3, 2), std::nullopt);
}

TEST(MutableByteView, RefusedWritesLeaveTheBytesAlone) {
  std::array<unsigned char, 5> bytes = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const MutableByteView view(bytes.data(), bytes.size());
  EXPECT_TRUE(view.writeAt<std::uint32_t>(1, 0x11223344u));
  EXPECT_EQ(bytes, (std::array<unsigned char, 5>{0xAA, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_FALSE(view.writeAt<std::uint32_t>(2, 0));
  EXPECT_FALSE(view.write<Word>(0, 6));  // a base past the end
  EXPECT_FALSE(view.write<Word>(0, kMax - 1));
  const unsigned char two[] = {0, 0};
  EXPECT_FALSE(view.copyIn(4, two, 2));
  EXPECT_FALSE(view.copyIn(kMax, two, 2));
  EXPECT_EQ(bytes, (std::array<unsigned char, 5>{0xAA, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_TRUE(view.copyIn(5, nullptr, 0));
  EXPECT_FALSE(view.write<Word>(0x0102, 2));  // bytes 4 and 5
  EXPECT_TRUE(view.write<Word>(0x0102, 1));   // bytes 3 and 4
  EXPECT_EQ(bytes, (std::array<unsigned char, 5>{0xAA, 0x44, 0x33, 0x02, 0x01}));
}

}  // namespace
}  // namespace cssfilter
