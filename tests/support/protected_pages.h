// Test memory with page protections, made the same way on Windows and elsewhere, for the
// pointer probes: four adjacent pages, read-write, read-only, read-write and no-access, in
// that order, plus an address with no memory behind it at all.
#pragma once

#include <cstddef>

namespace cssfilter::testing {

class ProtectedPages {
 public:
  ProtectedPages();
  ~ProtectedPages();
  ProtectedPages(const ProtectedPages&) = delete;
  ProtectedPages& operator=(const ProtectedPages&) = delete;

  std::size_t pageSize() const { return pageSize_; }
  // Filled with 'w'; directly before the read-only page.
  unsigned char* readWriteBefore() const { return base_; }
  // Filled with 'r' before it was made read-only.
  const unsigned char* readOnly() const { return base_ + pageSize_; }
  // Filled with 'w'; directly after the read-only page.
  unsigned char* readWrite() const { return base_ + 2 * pageSize_; }
  // Directly after the second read-write page.
  unsigned char* noAccess() const { return base_ + 3 * pageSize_; }
  // A page-aligned address with nothing mapped at it: a page reserved and given back on
  // each call, so use it at once, before anything else can be mapped there.
  void* unmappedPage() const;

 private:
  void fill();

  unsigned char* base_ = nullptr;
  std::size_t pageSize_ = 0;
};

}  // namespace cssfilter::testing
