// The figures of scripts/bench that need the shipped library and nothing else: a plain
// program with its own clock, so that the same source runs natively against
// libcssfilter.so and as a Windows program against cssfilter.dll under Wine, where Google
// Benchmark is not available. It prints one line of key=value fields per measurement;
// scripts/bench collects them into its table.
//
//   side_by_side import FILE...       QZ_Import of each file: MB/s (median), peak heap
//   side_by_side export STYLES        QZ_Export into memory of a STYLES-style document
//   side_by_side make-scaled FILE DIR writes DIR/x1.css, x4.css, x16.css: 1, 4 and 16 copies
//                                     of FILE, selectors made distinct per copy
//   side_by_side export-scale STYLES  STYLES, 4x and 16x as many styles
//   side_by_side import-once FILE     one QZ_Import, for an instruction count
//   side_by_side export-once STYLES   one QZ_Export into memory, for an instruction count
//   side_by_side probe-cost -         natively: pointer probes with few and with 65,000 mappings
//
// Peak heap counts the C++ allocations of the whole process (this program's own are made
// before the call), so it is measured where the library's allocations reach this
// program's operator new: natively. It is reported as a multiple of input plus output.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "distinct_copies.h"
#include "format/layout.h"
#include "heap_count.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Header = cssfilter::layout::RecordHeader;

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "side_by_side: cannot read %s\n", path);
    std::exit(2);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- Export documents ------------------------------------------------------------------------

template <typename F>
void put(std::vector<unsigned char>& bytes, std::size_t base, typename F::Type value) {
  cssfilter::MutableByteView(bytes.data(), bytes.size()).write<F>(value, base);
}

// An export-form document of `styles` styles (at most 65535): paragraph styles and every
// fourth a character style, with faces, sizes, weights, indents, borders and colours; every
// style is based on another one, half of them on the last record of the table.
std::vector<unsigned char> exportDocument(int styles) {
  using namespace cssfilter::layout;
  std::vector<std::string> names;
  // Header; one named section (its tag, an empty name of one terminating unit, no data);
  // the style table's header.
  const std::size_t section = ExportHeader::size;
  const std::size_t table = section + 4 + 2 + 4;
  const std::size_t recordsAt = StyleTable::StyleCount::end;
  std::size_t total = table + recordsAt;
  for (int i = 0; i < styles; ++i) {
    names.push_back("Style " + std::to_string(i));
    total += Header::nameOffset + 2 * names.back().size() + 2;
  }
  std::vector<unsigned char> doc(total, 0);
  put<ExportHeader::Version>(doc, 0, 1000);
  put<ExportHeader::SectionCount>(doc, 0, 1);
  put<ExportHeader::SectionOffset>(doc, 0, static_cast<std::uint32_t>(section));
  put<NamedSection::Tag>(doc, section, std::uint32_t{NamedSection::kTagHigh} << 16);
  put<StyleTable::TableLength>(doc, table, static_cast<std::uint32_t>(total - table));
  put<StyleTable::BaseLength>(doc, table,
                              static_cast<std::uint16_t>(recordsAt - StyleTable::firstRecordBase));
  put<StyleTable::StyleCount>(doc, table, static_cast<std::uint16_t>(styles));

  std::size_t at = table + recordsAt;
  for (int i = 0; i < styles; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    const std::size_t size = Header::nameOffset + 2 * name.size() + 2;
    const bool character = i % 4 == 3;
    const int parent = i % 2 == 0 ? styles : i;
    const char* face = i % 3 == 0 ? "Arial" : "Times New Roman";
    for (std::size_t c = 0; face[c] != 0; ++c) {
      doc[at + Header::faceNameOffset + c] = static_cast<unsigned char>(face[c]);
      doc[at + Header::faceNameWideOffset + 2 * c] = static_cast<unsigned char>(face[c]);
    }
    for (std::size_t c = 0; c < name.size(); ++c)
      doc[at + Header::nameOffset + 2 * c] = static_cast<unsigned char>(name[c]);
    put<Header::RecordSize>(doc, at, static_cast<std::uint32_t>(size));
    put<Header::StyleKind>(doc, at, character ? kCharacterStyle : kParagraphStyle);
    put<Header::ParentIndex>(doc, at, static_cast<std::int16_t>(std::min(parent, 32767)));
    put<Header::NameLength>(doc, at, static_cast<std::uint16_t>(2 * name.size() + 2));
    put<Header::ListType>(doc, at, 1);
    put<Header::BackColour>(doc, at, kBackColourNotSet);
    put<Header::FontHeight>(doc, at, static_cast<std::int16_t>(-200 - 20 * (i % 7)));
    put<Header::FontWeight>(doc, at, i % 2 == 0 ? 700 : 400);
    put<Header::LeftIndent>(doc, at, static_cast<std::int16_t>(360 * (i % 5)));
    put<Header::SpaceAfter>(doc, at, 120);
    put<Header::BorderFlags>(doc, at, i % 5 == 0 ? 0x0F : 0);
    put<Header::BorderWidth>(doc, at, 15);
    put<Header::TextColour>(doc, at, static_cast<std::uint32_t>(i) & 0xFFFFFF);
    put<Header::AttributeFlags>(doc, at, 0x87);
    at += size;
  }
  return doc;
}

HGLOBAL blockOf(const std::vector<unsigned char>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  void* data = block != nullptr ? GlobalLock(block) : nullptr;
  if (data == nullptr) {
    std::fprintf(stderr, "side_by_side: no global memory\n");
    std::exit(2);
  }
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// ---- Timed calls -------------------------------------------------------------------------------

struct Call {
  double seconds = 0;
  std::size_t outputBytes = 0;
  std::size_t peakHeap = 0;
  long pageFaults = 0;
};

// Page faults the process has taken so far (natively; 0 where it cannot be asked).
long pageFaults() {
#ifndef _WIN32
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
#else
  return 0;
#endif
}

Call importOnce(const std::string& text) {
  const std::size_t before = cssfilter::bench::startHeapPeak();
  HGLOBAL document = nullptr;
  const long faultsBefore = pageFaults();
  const auto start = Clock::now();
  const FilterError code = QZ_Import(nullptr, nullptr, text.c_str(), &document, nullptr, nullptr);
  const auto stop = Clock::now();
  const long faults = pageFaults() - faultsBefore;
  if (code != FILTER_OK) {
    std::fprintf(stderr, "side_by_side: QZ_Import gave %u\n", unsigned{code});
    std::exit(1);
  }
  Call call{std::chrono::duration<double>(stop - start).count(), GlobalSize(document),
            cssfilter::bench::heapPeakSince(before), faults};
  GlobalFree(document);
  return call;
}

Call exportOnce(HGLOBAL document) {
  const std::size_t before = cssfilter::bench::startHeapPeak();
  HGLOBAL text = nullptr;
  std::uint32_t textBytes = 0;
  const long faultsBefore = pageFaults();
  const auto start = Clock::now();
  const FilterError code = QZ_Export(document, INVALID_HANDLE_VALUE, &text, nullptr, &textBytes);
  const auto stop = Clock::now();
  const long faults = pageFaults() - faultsBefore;
  if (code != FILTER_OK) {
    std::fprintf(stderr, "side_by_side: QZ_Export gave %u\n", unsigned{code});
    std::exit(1);
  }
  Call call{std::chrono::duration<double>(stop - start).count(), textBytes,
            cssfilter::bench::heapPeakSince(before), faults};
  GlobalFree(text);
  return call;
}

// Repeats `once` for about a second (at least 3 and at most 50 calls, a single one when a
// call takes longer than 5 s) and gives the median time, with the sizes of the last call.
template <typename Once>
Call median(Once once) {
  std::vector<double> times;
  Call last = once();
  times.push_back(last.seconds);
  double total = last.seconds;
  while (last.seconds < 5 && times.size() < 50 && (times.size() < 3 || total < 1.0)) {
    last = once();
    times.push_back(last.seconds);
    total += last.seconds;
  }
  std::sort(times.begin(), times.end());
  last.seconds = times[times.size() / 2];
  return last;
}

void printImport(const char* label, const std::string& text, const Call& call) {
  std::printf(
      "import name=%s input_bytes=%zu output_bytes=%zu seconds=%.6f mb_per_s=%.2f heap_multiple=%.3f "
      "page_faults=%ld\n",
      label, text.size(), call.outputBytes, call.seconds,
      static_cast<double>(text.size()) / call.seconds / 1e6,
      static_cast<double>(call.peakHeap) / static_cast<double>(text.size() + call.outputBytes),
      call.pageFaults);
}

void printExport(const char* kind, int styles, std::size_t inputBytes, const Call& call) {
  std::printf(
      "%s styles=%d input_bytes=%zu output_bytes=%zu seconds=%.6f mb_per_s=%.2f heap_multiple=%.3f "
      "page_faults=%ld\n",
      kind, styles, inputBytes, call.outputBytes, call.seconds,
      static_cast<double>(call.outputBytes) / call.seconds / 1e6,
      static_cast<double>(call.peakHeap) / static_cast<double>(inputBytes + call.outputBytes),
      call.pageFaults);
}

int styleCount(const char* text) {
  const int styles = std::atoi(text);
  if (styles < 1 || styles > 65535) {
    std::fprintf(stderr, "side_by_side: a style count is 1 to 65535\n");
    std::exit(2);
  }
  return styles;
}

#ifndef _WIN32
std::size_t mappingCount() {
  std::ifstream maps("/proc/self/maps");
  std::size_t lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

// Microseconds per call of `call`, over `calls` calls.
template <typename Call>
double microsecondsPer(int calls, Call call) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) call();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

// What the pointer probes cost in a process with its own few mappings and in one with tens
// of thousands, as a large host has: GetFilterInfo (a read and a write probe of the
// caller's record and nothing else) and the import of one tiny rule.
void printProbeCost() {
  const auto measure = [] {
    FilterInfo info{};
    const double infoCost = microsecondsPer(2000, [&] {
      info.size = sizeof info;
      GetFilterInfo(&info);
    });
    const double importCost = microsecondsPer(200, [] {
      HGLOBAL document = nullptr;
      if (QZ_Import(nullptr, nullptr, "p { color: red }", &document, nullptr, nullptr) == FILTER_OK)
        GlobalFree(document);
    });
    std::printf("probe-cost mappings=%zu filter_info_us=%.3f tiny_import_us=%.3f\n", mappingCount(), infoCost,
                importCost);
  };
  measure();
  // Every other page read-only, so that no two neighbours merge into one mapping.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 130000;
  auto* area = static_cast<unsigned char*>(mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (area == MAP_FAILED) return;
  for (std::size_t i = 1; i < kPages && mappingCount() < 65000; i += 2000) {
    for (std::size_t j = i; j < i + 2000 && j < kPages; j += 2)
      if (mprotect(area + j * page, page, PROT_READ) != 0) break;
  }
  measure();
  munmap(area, kPages * page);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: side_by_side import|export|make-scaled|export-scale|import-once|export-once ARG...\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "import") {
    for (int i = 2; i < argc; ++i) {
      const std::string text = readFile(argv[i]);
      const char* slash = std::strrchr(argv[i], '/');
      printImport(slash != nullptr ? slash + 1 : argv[i], text, median([&] { return importOnce(text); }));
    }
  } else if (mode == "make-scaled" && argc == 4) {
    const std::string text = readFile(argv[2]);
    for (int copies : {1, 4, 16}) {
      std::string path = argv[3];
      path += "/x";
      path += std::to_string(copies);
      path += ".css";
      std::ofstream out(path, std::ios::binary);
      out << cssfilter::bench::distinctCopies(text, copies);
      if (!out) {
        std::fprintf(stderr, "side_by_side: cannot write %s\n", path.c_str());
        return 2;
      }
    }
  } else if (mode == "export" || mode == "export-scale") {
    const int styles = styleCount(argv[2]);
    const std::vector<int> counts =
        mode == "export" ? std::vector<int>{styles} : std::vector<int>{styles, 4 * styles, 16 * styles};
    for (int count : counts) {
      const std::vector<unsigned char> bytes = exportDocument(styleCount(std::to_string(count).c_str()));
      HGLOBAL document = blockOf(bytes);
      printExport(mode == "export" ? "export" : "export-scale", count, bytes.size(),
                  median([&] { return exportOnce(document); }));
      GlobalFree(document);
    }
  } else if (mode == "import-once") {
    const std::string text = readFile(argv[2]);
    printImport("once", text, importOnce(text));
  } else if (mode == "export-once") {
    const int styles = styleCount(argv[2]);
    const std::vector<unsigned char> bytes = exportDocument(styles);
    HGLOBAL document = blockOf(bytes);
    printExport("export", styles, bytes.size(), exportOnce(document));
    GlobalFree(document);
#ifndef _WIN32
  } else if (mode == "probe-cost") {
    printProbeCost();
#endif
  } else {
    std::fprintf(stderr, "side_by_side: unknown mode %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
