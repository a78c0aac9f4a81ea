// Windows-1252 as the ANSI code page off Windows, converted the way the system converts a
// single-byte code page: one byte per UTF-16 unit and one unit per byte.
//
// Bytes 0x00-0x7F and 0xA0-0xFF are the same code points. 0x80-0x9F hold the code page's
// punctuation and letters; its five undefined bytes there (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 controls of the same value, so every byte survives a round trip. A unit the
// code page lacks becomes '?'. Each unit is converted on its own, so a surrogate pair, which
// no single-byte code page holds, becomes two '?' and the output always has exactly as many
// bytes as the input has units (callers size their buffers on that).
#include "platform/codepage.h"

#include <climits>
#include <cstdint>

namespace cssfilter::platform {
namespace {

constexpr char16_t kHighRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80-0x87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88-0x8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90-0x97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98-0x9F
};

constexpr char kDefaultChar = '?';

char16_t unitOf(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighRange[byte - 0x80] : static_cast<char16_t>(byte);
}

char byteOf(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
    return static_cast<char>(static_cast<unsigned char>(unit));
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighRange[i] == unit) return static_cast<char>(static_cast<unsigned char>(0x80 + i));
  }
  return kDefaultChar;
}

// The number of elements to convert: `count`, or with -1 the elements up to and including
// the first zero. 0 for an invalid count or a text longer than an int can count.
template <typename Char>
int elementsToConvert(const Char* text, int count) {
  if (count >= 0) return count;
  if (count != -1) return 0;
  for (int length = 0; length < INT_MAX; ++length) {
    if (text[length] == 0) return length + 1;
  }
  return 0;
}

template <typename From, typename To, typename Convert>
int convert(const From* text, int count, To* out, int capacity, Convert convertOne) {
  if (text == nullptr || capacity < 0 || (capacity > 0 && out == nullptr)) return 0;
  const int elements = elementsToConvert(text, count);
  if (elements == 0) return 0;
  if (capacity == 0) return elements;
  if (elements > capacity) return 0;
  for (int i = 0; i < elements; ++i) out[i] = convertOne(text[i]);
  return elements;
}

}  // namespace

int wideToAnsi(const char16_t* text, int units, char* out, int capacity) {
  return convert(text, units, out, capacity, byteOf);
}

int ansiToWide(const char* text, int bytes, char16_t* out, int capacity) {
  return convert(text, bytes, out, capacity, [](char c) { return unitOf(static_cast<unsigned char>(c)); });
}

int wideLength(const char16_t* text) {
  if (text == nullptr) return 0;
  int length = 0;
  while (length < INT_MAX && text[length] != 0) ++length;
  return length;
}

int compareAnsi(const char* left, const char* right) {
  if (left == nullptr || right == nullptr) return left == right ? 0 : (left == nullptr ? -1 : 1);
  const auto* leftByte = reinterpret_cast<const unsigned char*>(left);
  const auto* rightByte = reinterpret_cast<const unsigned char*>(right);
  while (*leftByte != 0 && *leftByte == *rightByte) {
    ++leftByte;
    ++rightByte;
  }
  return static_cast<int>(*leftByte) - static_cast<int>(*rightByte);
}

}  // namespace cssfilter::platform
