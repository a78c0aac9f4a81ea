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
//   side_by_side import-memory FILE   natively: the resident memory the first QZ_Import of
//                                     FILE in the process touches at its peak
//   side_by_side export-once STYLES   one QZ_Export into memory, for an instruction count
//   side_by_side probe-cost -         natively: pointer probes with few and with 65,000 mappings
//   side_by_side scale-import ROUNDS FILE...
//                                     QZ_Import of each file in turn, ROUNDS rounds: per round
//                                     and file wall and user CPU seconds and page faults per call
//   side_by_side scale-export ROUNDS STYLES...
//                                     the same for QZ_Export into memory of STYLES-style documents
//
// The scaling modes interleave the sizes, so that a drift of the machine's speed falls on
// all of them alike: each round runs every size once, in turns that alternate their order,
// and a size is called as many times as makes its turn as long as the largest one's (16
// calls of the 1x input for each of the 16x), so that every turn's clocks cover about the
// same span. `--allocate-first BYTES` before the mode keeps an allocation of that many
// bytes made before anything else, to show how much the heap's layout moves the figures.
//
// Peak heap counts the C++ allocations of the whole process (this program's own are made
// before the call), so it is measured where the library's allocations reach this
// program's operator new: natively. It is reported as a multiple of input plus output.
// The import also takes page mappings of its own, which no operator new sees: its peak
// memory is the process's peak resident size during the first call, above what it held
// before it, with the output block included.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "distinct_copies.h"
#include "format/layout.h"
#include "heap_count.h"

#ifdef _WIN32
#include <psapi.h>
#else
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

// Wall and user CPU seconds and page faults of the whole process so far.
struct Usage {
  double wallSeconds = 0, userSeconds = 0;
  long pageFaults = 0;
};

Usage usageNow() {
  Usage now;
  now.wallSeconds = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
#ifndef _WIN32
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  now.userSeconds =
      static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  now.pageFaults = usage.ru_minflt + usage.ru_majflt;
#else
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) != 0)
    now.userSeconds =
        static_cast<double>((std::uint64_t{user.dwHighDateTime} << 32) | user.dwLowDateTime) / 1e7;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) != 0)
    now.pageFaults = static_cast<long>(counters.PageFaultCount);
#endif
  return now;
}

Call importOnce(const std::string& text) {
  const std::size_t before = cssfilter::bench::startHeapPeak();
  HGLOBAL document = nullptr;
  const Usage start = usageNow();
  const FilterError code = QZ_Import(nullptr, nullptr, text.c_str(), &document, nullptr, nullptr);
  const Usage stop = usageNow();
  if (code != FILTER_OK) {
    std::fprintf(stderr, "side_by_side: QZ_Import gave %u\n", unsigned{code});
    std::exit(1);
  }
  Call call{stop.wallSeconds - start.wallSeconds, GlobalSize(document),
            cssfilter::bench::heapPeakSince(before), stop.pageFaults - start.pageFaults};
  GlobalFree(document);
  return call;
}

Call exportOnce(HGLOBAL document) {
  const std::size_t before = cssfilter::bench::startHeapPeak();
  HGLOBAL text = nullptr;
  std::uint32_t textBytes = 0;
  const Usage start = usageNow();
  const FilterError code = QZ_Export(document, INVALID_HANDLE_VALUE, &text, nullptr, &textBytes);
  const Usage stop = usageNow();
  if (code != FILTER_OK) {
    std::fprintf(stderr, "side_by_side: QZ_Export gave %u\n", unsigned{code});
    std::exit(1);
  }
  Call call{stop.wallSeconds - start.wallSeconds, textBytes, cssfilter::bench::heapPeakSince(before),
            stop.pageFaults - start.pageFaults};
  GlobalFree(text);
  return call;
}

// Interleaved rounds over the inputs 0 .. inputBytes.size() - 1: every round calls each
// input in turn (the order reversed every other round), as many times as brings its bytes
// to those of the largest, and the largest as many times as makes its turn last about
// kTurnSeconds, so that a CPU clock that counts in ticks (10 ms under Wine) is read over
// many of them. Prints per round and input the figures per call: the wall time of the
// calls alone, the user CPU time and page faults of the turn, which also frees each
// call's result (that takes system time, not user time, and no faults).
template <typename Once>
void scaleRounds(const char* kind, int rounds, const std::vector<std::string>& names,
                 const std::vector<std::size_t>& inputBytes, Once once) {
  constexpr double kTurnSeconds = 0.4;
  const std::size_t largest = *std::max_element(inputBytes.begin(), inputBytes.end());
  double largestSeconds = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {  // warm-up
    const double seconds = once(i).seconds;
    if (inputBytes[i] == largest) largestSeconds = seconds;
  }
  const int repeat = std::clamp(static_cast<int>(kTurnSeconds / std::max(largestSeconds, 1e-6)), 1, 100);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < names.size(); ++turn) {
      const std::size_t i = round % 2 == 0 ? turn : names.size() - 1 - turn;
      const int calls =
          repeat * static_cast<int>(std::max<std::size_t>(1, (largest + inputBytes[i] / 2) / inputBytes[i]));
      double seconds = 0;
      std::size_t outputBytes = 0;
      const Usage start = usageNow();
      for (int c = 0; c < calls; ++c) {
        const Call call = once(i);
        seconds += call.seconds;
        outputBytes = call.outputBytes;
      }
      const Usage stop = usageNow();
      std::printf(
          "scale kind=%s name=%s round=%d calls=%d input_bytes=%zu output_bytes=%zu seconds=%.6f "
          "user_seconds=%.6f page_faults=%.1f\n",
          kind, names[i].c_str(), round, calls, inputBytes[i], outputBytes, seconds / calls,
          (stop.userSeconds - start.userSeconds) / calls,
          static_cast<double>(stop.pageFaults - start.pageFaults) / calls);
      std::fflush(stdout);
    }
  }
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
// A size in KiB from /proc/self/status (VmRSS:, VmHWM:); 0 when it cannot be read.
long residentKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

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
  // Kept to the end, so that everything after it is laid out around it.
  std::unique_ptr<char[]> allocatedFirst;
  if (argc > 2 && std::strcmp(argv[1], "--allocate-first") == 0) {
    const long bytes = std::atol(argv[2]);
    allocatedFirst = std::make_unique<char[]>(static_cast<std::size_t>(std::max(bytes, 1L)));
    argc -= 2;
    argv += 2;
  }
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: side_by_side [--allocate-first BYTES] import|export|make-scaled|export-scale|import-once|"
        "export-once|scale-import|scale-export ARG...\n");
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
  } else if ((mode == "scale-import" || mode == "scale-export") && argc >= 4) {
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<std::string> names;
    std::vector<std::size_t> inputBytes;
    if (mode == "scale-import") {
      std::vector<std::string> texts;
      for (int i = 3; i < argc; ++i) {
        const char* slash = std::strrchr(argv[i], '/');
        names.emplace_back(slash != nullptr ? slash + 1 : argv[i]);
        texts.push_back(readFile(argv[i]));
        inputBytes.push_back(texts.back().size());
      }
      scaleRounds("import", rounds, names, inputBytes, [&](std::size_t i) { return importOnce(texts[i]); });
    } else {
      std::vector<HGLOBAL> documents;
      for (int i = 3; i < argc; ++i) {
        const std::vector<unsigned char> bytes = exportDocument(styleCount(argv[i]));
        names.push_back(std::string(argv[i]) + "-styles");
        inputBytes.push_back(bytes.size());
        documents.push_back(blockOf(bytes));
      }
      scaleRounds("export", rounds, names, inputBytes,
                  [&](std::size_t i) { return exportOnce(documents[i]); });
      for (HGLOBAL document : documents) GlobalFree(document);
    }
#ifndef _WIN32
  } else if (mode == "import-memory") {
    const std::string text = readFile(argv[2]);
    const long before = residentKiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from what is resident now
    const Call call = importOnce(text);
    const long peak = residentKiB("VmHWM:");
    std::printf("import-memory name=%s input_bytes=%zu output_bytes=%zu peak_resident_bytes=%ld\n",
                std::strrchr(argv[2], '/') != nullptr ? std::strrchr(argv[2], '/') + 1 : argv[2], text.size(),
                call.outputBytes, (peak - before) * 1024);
#endif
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
