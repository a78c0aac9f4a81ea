// Bounds-checked little-endian access to a byte buffer. A host document is untrusted: a
// read or write that would leave the buffer yields nullopt or false, never touches memory
// outside it, and is independent of the machine's byte order and alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace cssfilter {

// One field of a binary layout: its type and its offset within the layout.
template <typename T, std::size_t Offset>
struct Field {
  using Type = T;
  static constexpr std::size_t offset = Offset;
  static constexpr std::size_t end = Offset + sizeof(T);
};

// Assembles a little-endian integer from bytes one at a time.
template <typename T>
T loadLittleEndian(const unsigned char* bytes) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    value = static_cast<U>(value | (static_cast<U>(bytes[i]) << (8 * i)));
  return static_cast<T>(value);
}

template <typename T>
void storeLittleEndian(unsigned char* bytes, T value) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// A read-only view of `size` bytes. Offsets are relative to the view's start; `base` adds
// the position of a structure (a record, a table) inside it.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

  // True when `length` bytes at `offset` lie inside the view (overflow-safe).
  bool contains(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  template <typename T>
  std::optional<T> readAt(std::size_t offset) const {
    if (!contains(offset, sizeof(T))) return std::nullopt;
    return loadLittleEndian<T>(data_ + offset);
  }

  template <typename F>
  std::optional<typename F::Type> read(std::size_t base = 0) const {
    if (base > size_) return std::nullopt;
    return readAt<typename F::Type>(base + F::offset);
  }

  // The sub-view of `length` bytes at `offset`, or nullopt when it does not fit.
  std::optional<ByteView> slice(std::size_t offset, std::size_t length) const {
    if (!contains(offset, length)) return std::nullopt;
    return ByteView(data_ + offset, length);
  }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A writable view with the same checks.
class MutableByteView {
 public:
  MutableByteView() = default;
  MutableByteView(void* data, std::size_t size) : data_(static_cast<unsigned char*>(data)), size_(size) {}

  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  ByteView view() const { return ByteView(data_, size_); }

  bool contains(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  template <typename T>
  bool writeAt(std::size_t offset, T value) const {
    if (!contains(offset, sizeof(T))) return false;
    storeLittleEndian<T>(data_ + offset, value);
    return true;
  }

  template <typename F>
  bool write(typename F::Type value, std::size_t base = 0) const {
    if (base > size_) return false;
    return writeAt<typename F::Type>(base + F::offset, value);
  }

  template <typename F>
  std::optional<typename F::Type> read(std::size_t base = 0) const {
    return view().template read<F>(base);
  }

  bool copyIn(std::size_t offset, const void* bytes, std::size_t length) const {
    if (!contains(offset, length)) return false;
    if (length != 0) std::memcpy(data_ + offset, bytes, length);
    return true;
  }

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace cssfilter
