// GetFilterInfo: how much of the caller's record is filled for each record size, and what
// happens to records that cannot be read or written.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "cssfilter/cssfilter.h"
#include "format/byte_view.h"
#include "support/protected_pages.h"

namespace {

constexpr unsigned char kFill = 0xCD;

// The full 56-byte record with `size` in its first field.
std::array<unsigned char, 56> fullRecord(std::uint32_t size) {
  std::array<unsigned char, 56> record{};
  cssfilter::MutableByteView view(record.data(), record.size());
  view.writeAt<std::uint32_t>(0, size);
  view.writeAt<std::uint32_t>(4, 900);
  view.writeAt<std::uint32_t>(8, 1400);
  view.writeAt<std::uint32_t>(12, 1);
  view.writeAt<std::uint16_t>(22, 47);
  return record;
}

void putSize(unsigned char* at, std::uint32_t size) {
  cssfilter::MutableByteView(at, 4).writeAt<std::uint32_t>(0, size);
}

struct SizeCase {
  std::uint32_t size;  // the caller's record size
  std::size_t filled;  // bytes the call writes, the size field included
};
const SizeCase kSizes[] = {
    {0, 0},           {3, 0},               // too small even for the size field
    {4, 4},                                 // the size field alone, now 4
    {22, 22},                               // stops right before the 47 at offset 22
    {24, 24},                               // includes it
    {55, 55},         {56, 56}, {100, 56},  // never more than the whole record; size says 56
    {0xFFFFFFFF, 56},
};

TEST(GetFilterInfo, FillsTheCallersSizeAndNoMore) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.size);
    std::array<unsigned char, 128> buffer;
    buffer.fill(kFill);
    putSize(buffer.data(), c.size);
    const std::array<unsigned char, 128> before = buffer;

    GetFilterInfo(reinterpret_cast<FilterInfo*>(buffer.data()));

    const auto expected = fullRecord(static_cast<std::uint32_t>(c.filled));
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(buffer[i], i < c.filled ? expected[i] : before[i]);
    }
  }
}

TEST(GetFilterInfo, UnusableRecordsAreLeftAlone) {
  cssfilter::testing::ProtectedPages pages;
  unsigned char* const end = pages.noAccess();  // end of the read-write page

  // None of these may fault.
  GetFilterInfo(nullptr);
  GetFilterInfo(reinterpret_cast<FilterInfo*>(pages.noAccess()));
  GetFilterInfo(reinterpret_cast<FilterInfo*>(pages.unmappedPage()));
  // Readable, so its size (bytes 'rrrr') is read, but nothing there can be written.
  GetFilterInfo(reinterpret_cast<FilterInfo*>(const_cast<unsigned char*>(pages.readOnly())));

  // A size field whose last two bytes lie in the no-access page.
  end[-2] = 56;
  end[-1] = 0;
  GetFilterInfo(reinterpret_cast<FilterInfo*>(end - 2));
  EXPECT_EQ(end[-2], 56);
  EXPECT_EQ(end[-1], 0);

  // 24 bytes before the no-access page: a 56-byte claim writes nothing...
  unsigned char* const record = end - 24;
  std::memset(record, kFill, 24);
  putSize(record, 56);
  GetFilterInfo(reinterpret_cast<FilterInfo*>(record));
  EXPECT_EQ(cssfilter::ByteView(record, 24).readAt<std::uint32_t>(0).value(), 56u);
  for (std::size_t i = 4; i < 24; ++i) EXPECT_EQ(record[i], kFill) << i;

  // ...and a 24-byte one fills all of it.
  putSize(record, 24);
  GetFilterInfo(reinterpret_cast<FilterInfo*>(record));
  const auto expected = fullRecord(24);
  EXPECT_EQ(std::memcmp(record, expected.data(), 24), 0);
}

}  // namespace
