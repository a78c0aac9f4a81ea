// The host may change or protect its text while an import runs: a text whose terminator
// is the last byte of a readable page, while another thread keeps protecting the next page
// and turning the terminator into a letter and back. Each import must end with a result
// code, never a fault, whichever state of the memory it meets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "cssfilter/cssfilter.h"
#include "platform/global_memory.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Three adjacent pages: the text's page, the page the thread toggles, and a page that is
// never readable, so that a text running on past the toggled page ends in a bad read.
class TogglePages {
 public:
  TogglePages() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 3 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base_ == nullptr) throw std::runtime_error("VirtualAlloc failed");
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(pages);
#endif
    protect(base_ + 2 * page_, false);
  }
  ~TogglePages() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, 3 * page_);
#endif
  }
  TogglePages(const TogglePages&) = delete;
  TogglePages& operator=(const TogglePages&) = delete;

  std::size_t pageSize() const { return page_; }
  unsigned char* textPage() const { return base_; }
  unsigned char* togglePage() const { return base_ + page_; }
  void setTogglePageReadable(bool readable) { protect(togglePage(), readable); }

 private:
  void protect(unsigned char* page, bool readable) {
#ifdef _WIN32
    DWORD old;
    if (!VirtualProtect(page, page_, readable ? PAGE_READWRITE : PAGE_NOACCESS, &old))
      throw std::runtime_error("VirtualProtect failed");
#else
    if (mprotect(page, page_, readable ? PROT_READ | PROT_WRITE : PROT_NONE) != 0)
      throw std::runtime_error("mprotect failed");
#endif
  }

  unsigned char* base_ = nullptr;
  std::size_t page_ = 0;
};

// Fills the page with `css` padded with spaces, as 8-bit text or as UTF-16 (little-endian,
// with its mark; in the middle of a text the mark is one more character), the terminator
// taking the page's last byte or last two.
void fillPage(unsigned char* page, std::size_t size, std::string_view css, bool wide) {
  if (!wide) {
    std::memset(page, ' ', size);
    std::memcpy(page, css.data(), css.size());
    page[size - 1] = 0;
    return;
  }
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    page[i] = ' ';
    page[i + 1] = 0;
  }
  page[0] = 0xFF;
  page[1] = 0xFE;
  for (std::size_t i = 0; i < css.size(); ++i) page[2 + 2 * i] = static_cast<unsigned char>(css[i]);
  page[size - 2] = page[size - 1] = 0;
}

TEST(CallerMemoryRace, ImportOfATextChangedAndProtectedAtItsEnd) {
#ifdef _WIN32
  constexpr int kImports = 1500;  // each copy costs more under Wine
#else
  constexpr int kImports = 3000;
#endif
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "UTF-16" : "8-bit");
    TogglePages pages;
    const std::size_t page = pages.pageSize();
    unsigned char* const text = pages.textPage();
    fillPage(text, page, "p { color: red } h1 { margin: 6pt }", wide);
    // Read on past the terminator, the text goes on with another rule and ends at the end
    // of the toggled page. The toggled byte is the text page's last: the terminator, or in
    // UTF-16 the high byte of the terminating unit.
    fillPage(pages.togglePage(), page, "div{color:blue}", wide);
    std::atomic_ref<unsigned char> terminator(text[page - 1]);

    std::atomic<bool> stop{false};
    std::thread toggler([&] {
      // Every combination of the two: terminator present or not, next page readable or not.
      for (unsigned step = 0; !stop.load(std::memory_order_relaxed); ++step) {
        if (step % 2 == 0)
          pages.setTogglePageReadable(step % 4 == 0);
        else
          terminator.store(step % 8 == 1 ? 'x' : 0, std::memory_order_relaxed);
      }
    });

    int succeeded = 0, refused = 0, other = 0;
    for (int i = 0; i < kImports; ++i) {
      HGLOBAL document = nullptr;
      const FilterError code = QZ_Import(nullptr, nullptr, text, &document, nullptr, nullptr);
      if (code == FILTER_OK) {
        ++succeeded;
        cssfilter::platform::globalFree(document);
      } else if (code == FILTER_BAD_INPUT) {
        ++refused;
        EXPECT_EQ(document, nullptr);
      } else {
        ++other;
      }
    }
    stop = true;
    toggler.join();

    EXPECT_EQ(other, 0) << "only success, or a text that cannot be read to its end";
    EXPECT_GT(succeeded, 0);
    std::printf("%s: %d imports, %d succeeded, %d refused\n", wide ? "UTF-16" : "8-bit", kImports, succeeded,
                refused);
  }
}

}  // namespace
