// Protected test pages from VirtualAlloc on Windows and mmap elsewhere.
#include "support/protected_pages.h"

#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cssfilter::testing {

// Must run while the second page is still writable, so both constructors call it between
// allocating and protecting. The fourth page is left untouched.
void ProtectedPages::fill() {
  std::memset(base_, 'w', pageSize_);
  std::memset(base_ + pageSize_, 'r', pageSize_);
  std::memset(base_ + 2 * pageSize_, 'w', pageSize_);
}

#ifdef _WIN32

ProtectedPages::ProtectedPages() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  pageSize_ = info.dwPageSize;
  // A single allocation of four pages guarantees that they are adjacent.
  base_ = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, 4 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base_ == nullptr) throw std::runtime_error("VirtualAlloc failed");
  fill();
  // VirtualProtect fails without a place to store the previous protection, even though the value
  // is not used here.
  DWORD old;
  if (!VirtualProtect(base_ + pageSize_, pageSize_, PAGE_READONLY, &old) ||
      !VirtualProtect(base_ + 3 * pageSize_, pageSize_, PAGE_NOACCESS, &old)) {
    throw std::runtime_error("VirtualProtect failed");
  }
}

// Reserving lets the system pick a free address; no memory is committed before the release.
void* ProtectedPages::unmappedPage() const {
  void* released = VirtualAlloc(nullptr, pageSize_, MEM_RESERVE, PAGE_NOACCESS);
  if (released == nullptr || !VirtualFree(released, 0, MEM_RELEASE))
    throw std::runtime_error("VirtualFree failed");
  return released;
}

// MEM_RELEASE requires size 0 and frees the whole reservation.
ProtectedPages::~ProtectedPages() { VirtualFree(base_, 0, MEM_RELEASE); }

#else

ProtectedPages::ProtectedPages() {
  pageSize_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 4 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not as null, so the result is checked before it reaches
  // base_.
  if (pages == MAP_FAILED) throw std::runtime_error("mmap failed");
  base_ = static_cast<unsigned char*>(pages);
  fill();
  // With 4096-byte pages, the protected ranges start at offsets 4096 and 12288.
  if (mprotect(base_ + pageSize_, pageSize_, PROT_READ) != 0 ||
      mprotect(base_ + 3 * pageSize_, pageSize_, PROT_NONE) != 0) {
    throw std::runtime_error("mprotect failed");
  }
}

void* ProtectedPages::unmappedPage() const {
  void* released = mmap(nullptr, pageSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (released == MAP_FAILED || munmap(released, pageSize_) != 0) throw std::runtime_error("munmap failed");
  return released;
}

// Unlike VirtualFree, munmap needs the full length.
ProtectedPages::~ProtectedPages() { munmap(base_, 4 * pageSize_); }

#endif

}  // namespace cssfilter::testing
