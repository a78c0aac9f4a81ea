// QZ_Import throughput in bytes per second on each real-world style sheet, and the time and
// memory for 1, 4 and 16 copies of all of them, whose selectors are made distinct per copy
// so that the number of records grows with the text. Per-byte figures that stay level
// across the copies show the import is linear.
//
// A long value under thousands of selectors shows that shared values are not copied per
// record, and a rule repeating its declarations thousands of times under as many selectors
// that records do not walk every declaration.
//
// Memory: every C++ allocation of the call is counted (the text, the style sheet, names
// and lookups), and the peak of live bytes is reported next to the input and output
// sizes; the output block itself is the document handed to the caller.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "cssfilter/cssfilter.h"
#include "distinct_copies.h"
#include "heap_count.h"

namespace {

// One timed QZ_Import per iteration; the block is freed outside the timed part.
void importText(benchmark::State& state, const std::string& text) {
  std::uint32_t records = 0;
  std::size_t outputBytes = 0;
  std::size_t peakHeap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = cssfilter::bench::startHeapPeak();
    state.ResumeTiming();

    HGLOBAL document = nullptr;
    const FilterError code = QZ_Import(nullptr, nullptr, text.c_str(), &document, nullptr, nullptr);

    state.PauseTiming();
    peakHeap = cssfilter::bench::heapPeakSince(before);
    if (code != FILTER_OK) {
      state.SkipWithError(("QZ_Import gave " + std::to_string(code)).c_str());
      break;
    }
    outputBytes = GlobalSize(document);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(document));
    records = static_cast<std::uint32_t>(bytes[12] | bytes[13] << 8 | bytes[14] << 16 | bytes[15] << 24);
    GlobalUnlock(document);
    GlobalFree(document);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
  state.counters["records"] = records;
  state.counters["output_bytes"] = static_cast<double>(outputBytes);
  state.counters["peak_heap_bytes"] = static_cast<double>(peakHeap);
  state.counters["peak_heap_per_io_byte"] =
      static_cast<double>(peakHeap) / static_cast<double>(text.size() + outputBytes);
  state.counters["ns_per_input_byte"] =
      benchmark::Counter(static_cast<double>(text.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll(const std::filesystem::path& directory) {
  static const cssfilter::bench::Corpus corpus = cssfilter::bench::loadCorpus(directory);
  static std::vector<cssfilter::bench::CorpusSheet> sheets = corpus.sheets;
  for (const auto& group : corpus.groups) sheets.push_back(cssfilter::bench::joined(group));
  for (const auto& sheet : sheets)
    benchmark::RegisterBenchmark(("corpus/" + sheet.name).c_str(), [&sheet](benchmark::State& s) {
      importText(s, sheet.text);
    })->Unit(benchmark::kMillisecond);
  // One long value shared by many selectors: every record reads it, none may copy it, so
  // time and memory follow the input and output sizes, not their product.
  static std::vector<std::unique_ptr<std::string>> shared;
  for (int selectors : {1000, 4000}) {
    auto text = std::make_unique<std::string>();
    for (int i = 0; i < selectors; ++i) {
      *text += 'h';
      *text += std::to_string(i);
      *text += ',';
    }
    *text += "x { font-family: " + std::string(100000, 'a') + "; margin-left: " + std::string(100000, '1') +
             "pt }";
    shared.push_back(std::move(text));
    const std::string& kept = *shared.back();
    benchmark::RegisterBenchmark(("shared-long-value/" + std::to_string(selectors) + "-selectors").c_str(),
                                 [&kept](benchmark::State& s) { importText(s, kept); })
        ->Unit(benchmark::kMillisecond);
  }

  // Many selectors on a rule that repeats the same declarations many times: each record
  // costs the properties of its rules, not their declaration count.
  for (int count : {4000, 16000}) {
    auto text = std::make_unique<std::string>();
    for (int i = 0; i < count; ++i) {
      *text += 'h';
      *text += std::to_string(i);
      *text += ',';
    }
    *text += "x {";
    for (int i = 0; i < count; ++i) *text += " color: red; margin-left: 1pt;";
    *text += " }";
    shared.push_back(std::move(text));
    const std::string& kept = *shared.back();
    benchmark::RegisterBenchmark(("repeated-declarations/" + std::to_string(count)).c_str(),
                                 [&kept](benchmark::State& s) { importText(s, kept); })
        ->Unit(benchmark::kMillisecond);
  }

  if (corpus.all.empty()) return;
  static std::vector<std::unique_ptr<std::string>> scaled;
  for (int copies : {1, 4, 16}) {
    scaled.push_back(std::make_unique<std::string>(cssfilter::bench::distinctCopies(corpus.all, copies)));
    const std::string& kept = *scaled.back();
    benchmark::RegisterBenchmark(("scaling/all-concatenated/x" + std::to_string(copies)).c_str(),
                                 [&kept](benchmark::State& s) { importText(s, kept); })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll(CSSFILTER_CORPUS_DIR);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
