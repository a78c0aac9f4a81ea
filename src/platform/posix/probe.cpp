// Probing caller memory off Windows, without signal handlers and without touching the memory
// directly. Reads go through process_vm_readv on our own process, which fails with EFAULT
// instead of faulting. A write probe reads one byte of every page that way and writes the
// same byte back with process_vm_writev, which, like a store, is refused for a page that
// is not writable: the way the Windows probe works, at a cost that does not depend on how
// many mappings the process has. Both see null, unmapped and PROT_NONE pages as bad and
// read-only pages as readable only. Only where the system refuses these calls (a
// restrictive seccomp filter) are the protections taken from /proc/self/maps.
#include "platform/probe.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace cssfilter::platform {
namespace {

// Every page size Linux uses is a multiple of this, so a piece of memory that starts at a
// multiple of it and is no longer than it lies within one page.
constexpr std::uintptr_t kGranule = 4096;
// Remote pieces per process_vm_readv or process_vm_writev call; below every system's IOV_MAX.
constexpr std::size_t kPiecesPerCall = 512;

enum class Outcome { Good, Bad, Unavailable };

// The last address of [address, address + bytes), or false when the range wraps around.
bool lastAddress(const void* address, std::size_t bytes, std::uintptr_t& last) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(address);
  if (bytes - 1 > UINTPTR_MAX - first) return false;
  last = first + (bytes - 1);
  return true;
}

std::uintptr_t nextGranule(std::uintptr_t address) { return (address | (kGranule - 1)) + 1; }

// Copies `bytes` bytes at `remote` (our own address space) into `local`, never faulting.
Outcome copyOwnMemory(void* local, std::uintptr_t remote, std::size_t bytes) {
  iovec localPiece{local, bytes};
  iovec remotePiece{reinterpret_cast<void*>(remote), bytes};
  for (;;) {
    const ssize_t got = process_vm_readv(getpid(), &localPiece, 1, &remotePiece, 1, 0);
    if (got >= 0) return static_cast<std::size_t>(got) == bytes ? Outcome::Good : Outcome::Bad;
    if (errno == EINTR) continue;
    if (errno == EFAULT || errno == ENOMEM) return Outcome::Bad;
    return Outcome::Unavailable;  // ENOSYS, or EPERM under a restrictive seccomp filter
  }
}

// The outcome of a process_vm_readv or process_vm_writev call that was to move `expected`
// bytes and returned `done`.
Outcome outcomeOf(ssize_t done, std::size_t expected) {
  if (done < 0) return errno == EFAULT || errno == ENOMEM ? Outcome::Bad : Outcome::Unavailable;
  return static_cast<std::size_t>(done) == expected ? Outcome::Good : Outcome::Bad;
}

// Reads one byte of every granule of [first, last], a batch of granules per call. With
// `writeBack`, each batch's bytes are then written back where they were read: the same
// values, so a writable page is left as it was (as with the Windows probe, a store made by
// another thread to one of those very bytes between the read and the write-back would be
// undone), and a page that cannot be written refuses them.
Outcome touchEveryGranule(std::uintptr_t first, std::uintptr_t last, bool writeBack) {
  unsigned char bytes[kPiecesPerCall];
  iovec local{bytes, 0};
  iovec remote[kPiecesPerCall];
  std::uintptr_t next = first;
  bool more = true;
  while (more) {
    std::size_t pieces = 0;
    while (more && pieces < kPiecesPerCall) {
      remote[pieces++] = iovec{reinterpret_cast<void*>(next), 1};
      const std::uintptr_t following = nextGranule(next);
      more = following != 0 && following <= last;
      next = following;
    }
    local.iov_len = pieces;
    ssize_t done;
    do {
      done = process_vm_readv(getpid(), &local, 1, remote, pieces, 0);
    } while (done < 0 && errno == EINTR);
    Outcome outcome = outcomeOf(done, pieces);
    if (outcome == Outcome::Good && writeBack) {
      do {
        done = process_vm_writev(getpid(), &local, 1, remote, pieces, 0);
      } while (done < 0 && errno == EINTR);
      outcome = outcomeOf(done, pieces);
    }
    if (outcome != Outcome::Good) return outcome;
  }
  return Outcome::Good;
}

// Reads /proc/self/maps line by line with a fixed buffer and hands each mapping's range and
// protections to `visit` in address order, until `visit` returns false. False when the map
// cannot be read.
template <typename Visit>
bool forEachMapping(Visit&& visit) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Only the head of a line matters: "start-end perms ...". Anything beyond is skipped.
  char head[80];
  std::size_t headLength = 0;
  char buffer[4096];
  bool ok = true;
  bool stopped = false;
  while (!stopped) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && !stopped; ++i) {
      const char c = buffer[i];
      if (c != '\n') {
        if (headLength < sizeof head) head[headLength++] = c;
        continue;
      }
      std::uintptr_t start = 0, end = 0;
      const char* p = head;
      const char* const stop = head + headLength;
      auto r1 = std::from_chars(p, stop, start, 16);
      if (r1.ec == std::errc() && r1.ptr < stop && *r1.ptr == '-') {
        auto r2 = std::from_chars(r1.ptr + 1, stop, end, 16);
        if (r2.ec == std::errc() && stop - r2.ptr >= 3 && r2.ptr[0] == ' ') {
          const bool readable = r2.ptr[1] == 'r';
          const bool writable = r2.ptr[2] == 'w';
          if (!visit(start, end, readable, writable)) stopped = true;
        }
      }
      headLength = 0;
    }
  }
  close(fd);
  return ok;
}

// Whether the mappings cover [first, last] without a gap, all with the protections asked.
bool mappingsAllow(std::uintptr_t first, std::uintptr_t last, bool needWrite) {
  std::uintptr_t next = first;  // lowest address not yet shown to be covered
  bool covered = false;
  forEachMapping([&](std::uintptr_t start, std::uintptr_t end, bool readable, bool writable) {
    if (end <= next) return true;
    if (start > next || !readable || (needWrite && !writable)) return false;
    if (end - 1 >= last) {
      covered = true;
      return false;
    }
    next = end;
    return true;
  });
  return covered;
}

bool isReadable(std::uintptr_t first, std::uintptr_t last) {
  const Outcome outcome = touchEveryGranule(first, last, false);
  if (outcome != Outcome::Unavailable) return outcome == Outcome::Good;
  return mappingsAllow(first, last, false);
}

}  // namespace

bool isBadReadPtr(const void* address, std::size_t bytes) {
  if (bytes == 0) return false;
  if (address == nullptr) return true;
  std::uintptr_t last = 0;
  if (!lastAddress(address, bytes, last)) return true;
  return !isReadable(reinterpret_cast<std::uintptr_t>(address), last);
}

bool isBadWritePtr(void* address, std::size_t bytes) {
  if (bytes == 0) return false;
  if (address == nullptr) return true;
  std::uintptr_t last = 0;
  if (!lastAddress(address, bytes, last)) return true;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(address);
  const Outcome outcome = touchEveryGranule(first, last, true);
  if (outcome != Outcome::Unavailable) return outcome != Outcome::Good;
  // Without those calls the map gives the protections; it cannot tell a file mapping
  // beyond the end of its file, which the read and write refuse.
  return !mappingsAllow(first, last, true);
}

bool isBadStringPtr(const char* text, std::size_t maxBytes) {
  if (maxBytes == 0) return false;
  if (text == nullptr) return true;
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(text);
  // The text may run to the top of the address space but not beyond it.
  std::size_t remaining = maxBytes;
  if (remaining - 1 > UINTPTR_MAX - address) remaining = UINTPTR_MAX - address + 1;
  char piece[kGranule];
  while (remaining > 0) {
    // One piece never crosses a granule, so it is readable or not as a whole.
    const std::uintptr_t toBoundary = nextGranule(address) - address;
    const std::size_t take = toBoundary < remaining ? static_cast<std::size_t>(toBoundary) : remaining;
    const Outcome outcome = copyOwnMemory(piece, address, take);
    if (outcome == Outcome::Bad) return true;
    if (outcome == Outcome::Good) {
      if (std::memchr(piece, 0, take) != nullptr) return false;
    } else {
      // Without process_vm_readv: check the piece's page in the map, then read it directly,
      // stopping at the terminator so that nothing beyond the text is touched.
      if (!mappingsAllow(address, address + (take - 1), false)) return true;
      const char* const bytes = reinterpret_cast<const char*>(address);
      for (std::size_t i = 0; i < take; ++i) {
        if (bytes[i] == 0) return false;
      }
    }
    remaining -= take;
    address += take;
  }
  return false;
}

std::size_t copyReadablePrefix(void* copy, const void* address, std::size_t bytes) {
  if (bytes == 0 || address == nullptr) return 0;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(address);
  // Nothing lies beyond the top of the address space.
  if (bytes - 1 > UINTPTR_MAX - first) bytes = static_cast<std::size_t>(UINTPTR_MAX - first) + 1;
  auto* const out = static_cast<unsigned char*>(copy);
  // First the whole range as one remote piece, which the kernel pins a batch of pages at a
  // time: when all of it is readable, as almost always, that is the copy. Otherwise it
  // decides nothing, and the range is read again a granule per piece below.
  if (copyOwnMemory(out, first, bytes) == Outcome::Good) return bytes;
  std::size_t done = 0;
  while (done < bytes) {
    // One remote piece per granule, so a short count ends exactly where a granule could
    // not be read; the local side is one piece.
    iovec remote[kPiecesPerCall];
    std::size_t pieces = 0;
    std::size_t asked = 0;
    std::uintptr_t at = first + done;
    while (pieces < kPiecesPerCall && done + asked < bytes) {
      const std::size_t left = bytes - done - asked;
      const std::uintptr_t toBoundary = nextGranule(at) - at;  // wraps to the right count at the top
      const std::size_t take = toBoundary < left ? static_cast<std::size_t>(toBoundary) : left;
      remote[pieces++] = iovec{reinterpret_cast<void*>(at), take};
      asked += take;
      at += take;
    }
    iovec local{out + done, asked};
    ssize_t got;
    do {
      got = process_vm_readv(getpid(), &local, 1, remote, pieces, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EFAULT || errno == ENOMEM)) return done;
    if (got < 0) {
      // Without process_vm_readv: each granule is checked in the map, then read directly.
      for (std::size_t i = 0; i < pieces; ++i) {
        const auto piece = reinterpret_cast<std::uintptr_t>(remote[i].iov_base);
        if (!mappingsAllow(piece, piece + (remote[i].iov_len - 1), false)) return done;
        std::memcpy(out + done, remote[i].iov_base, remote[i].iov_len);
        done += remote[i].iov_len;
      }
      continue;
    }
    done += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < asked) return done;
  }
  return done;
}

}  // namespace cssfilter::platform
