// QZ_Export throughput in styles per second for tables of 1k, 10k and 60k styles, to a
// file and into memory. Every style is based on another one, half of them on the last record of
// the table, so a lookup that walked the table for each based-on record would make the
// figure fall as the table grows; with the records' positions collected once it stays level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "cssfilter/cssfilter.h"
#include "format/layout.h"
#include "platform/global_memory.h"
#include "support/host_document.h"
#include "support/temp_file.h"

namespace {

using Header = cssfilter::layout::RecordHeader;
using cssfilter::testing::HostDocumentBuilder;
using cssfilter::testing::StyleRecord;

// A based-on position is a signed 16-bit number: records beyond 32767 cannot be bases.
std::int16_t basedOn(int position) { return static_cast<std::int16_t>(std::min(position, 32767)); }

cssfilter::testing::Bytes tableOf(int styles) {
  HostDocumentBuilder builder;
  for (int i = 0; i < styles; ++i) {
    std::u16string name = u"Style ";
    for (const char c : std::to_string(i)) name += static_cast<char16_t>(c);
    const bool character = i % 4 == 3;
    StyleRecord record = character ? StyleRecord::character(name) : StyleRecord::paragraph(name);
    record.faceName(i % 3 == 0 ? "Arial" : "Times New Roman")
        .set<Header::FontHeight>(static_cast<std::int16_t>(-200 - 20 * (i % 7)))
        .set<Header::FontWeight>(i % 2 == 0 ? 700 : 400)
        .set<Header::LeftIndent>(static_cast<std::int16_t>(360 * (i % 5)))
        .set<Header::SpaceAfter>(120)
        .set<Header::BorderFlags>(i % 5 == 0 ? 0x0F : 0)
        .set<Header::BorderWidth>(15)
        .set<Header::TextColour>(static_cast<std::uint32_t>(i) & 0xFFFFFF)
        .set<Header::AttributeFlags>(0x87)
        .set<Header::ParentIndex>(basedOn(i % 2 == 0 ? styles : i));
    builder.record(record);
  }
  return builder.build().bytes;
}

void report(benchmark::State& state, int styles, std::uint32_t textBytes) {
  state.SetItemsProcessed(state.iterations() * styles);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(textBytes));
  state.counters["styles/s"] =
      benchmark::Counter(static_cast<double>(styles), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["text bytes"] = static_cast<double>(textBytes);
}

// File output: the conversion and the writer, with one write per flush.
void exportToFile(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  const cssfilter::testing::GlobalBlock document(tableOf(styles));
  cssfilter::testing::TempFile file;
  std::uint32_t textBytes = 0;
  for (auto _ : state) {
    file.seek(0);
    if (QZ_Export(document.handle(), file.handle(), nullptr, nullptr, &textBytes) != FILTER_OK) {
      state.SkipWithError("export failed");
      break;
    }
  }
  report(state, styles, textBytes);
}

// Memory output: the same, plus the growth of the output block by each flush's bytes, whose
// cost is the platform's reallocation.
void exportToMemory(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  const cssfilter::testing::GlobalBlock document(tableOf(styles));
  std::uint32_t textBytes = 0;
  for (auto _ : state) {
    HGLOBAL text = nullptr;
    if (QZ_Export(document.handle(), INVALID_HANDLE_VALUE, &text, nullptr, &textBytes) != FILTER_OK) {
      state.SkipWithError("export failed");
      break;
    }
    cssfilter::platform::globalFree(text);
  }
  report(state, styles, textBytes);
}

BENCHMARK(exportToFile)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(exportToMemory)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
