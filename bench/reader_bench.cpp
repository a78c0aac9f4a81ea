// The reader's throughput (parseStylesheet into the flat style sheet) in bytes per second: each real-world
// style sheet, all of them concatenated, and degenerate texts (runs of "/", an unclosed comment, markers,
// at-rules) at three sizes, whose figures stay level when every step is linear.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "css/parser.h"

namespace {

using cssfilter::flat::Stylesheet;

// Times parseStylesheet alone: the flat reading the import makes, from the copy of the
// text it takes over (made outside the timed part) to the finished style sheet, whose
// destruction is not timed either.
void parseText(benchmark::State& state, const std::string& text) {
  std::size_t rules = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<Stylesheet>();
    std::memcpy(sheet->textRoom(text.size()), text.data(), text.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(cssfilter::parseStylesheet(*sheet));
    rules = sheet->rules().size();
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rules"] = static_cast<double>(rules);
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Several small sheets read one after the other, counted as one text; the copies are made
// outside the timed part.
void parseTexts(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& t : texts) bytes += t.size();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<Stylesheet>> sheets;
    for (const std::string& t : texts) {
      sheets.push_back(std::make_unique<Stylesheet>());
      std::memcpy(sheets.back()->textRoom(t.size()), t.data(), t.size());
    }
    state.ResumeTiming();
    for (auto& sheet : sheets) benchmark::DoNotOptimize(cssfilter::parseStylesheet(*sheet));
    sheets.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(texts.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

std::string repeated(const std::string& unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  return text;
}

void registerAll(const std::filesystem::path& corpus) {
  // Texts live until the program ends; the benchmarks refer to them.
  static std::vector<std::unique_ptr<std::string>> texts;
  const auto keep = [](std::string text) -> const std::string& {
    texts.push_back(std::make_unique<std::string>(std::move(text)));
    return *texts.back();
  };

  static const cssfilter::bench::Corpus sheets = cssfilter::bench::loadCorpus(corpus);
  for (const auto& sheet : sheets.sheets)
    benchmark::RegisterBenchmark(("corpus/" + sheet.name).c_str(),
                                 [&sheet](benchmark::State& s) { parseText(s, sheet.text); });
  // The many small sheets of one package, such as the 82 highlighting themes, as one group.
  for (const auto& group : sheets.groups)
    benchmark::RegisterBenchmark(("corpus/" + group.name).c_str(),
                                 [&group](benchmark::State& s) { parseTexts(s, group.texts); });
  if (!sheets.all.empty())
    benchmark::RegisterBenchmark("corpus/all-concatenated",
                                 [](benchmark::State& s) { parseText(s, sheets.all); });

  struct Degenerate {
    const char* name;
    std::string unit;  // repeated to the size; empty for "/*" followed only by "x"
  };
  const Degenerate degenerate[] = {
      {"slashes", "/"},       {"unclosed-comment", ""},
      {"comments", "/**/"},   {"markers", "<!---->"},
      {"dashes", "-"},        {"at-rules", "@a;"},
      {"open-braces", "{"},   {"empty-declarations", "p{;;;;;;;;}"},
      {"long-selector", "a"},
  };
  for (const Degenerate& d : degenerate) {
    for (std::size_t megabytes : {1, 4, 16}) {
      const std::size_t size = megabytes << 20;
      std::string text = d.unit.empty() ? "/*" + std::string(size - 2, 'x') : repeated(d.unit, size);
      const std::string& kept = keep(std::move(text));
      benchmark::RegisterBenchmark(
          ("degenerate/" + std::string(d.name) + "/" + std::to_string(megabytes) + "MiB").c_str(),
          [&kept](benchmark::State& s) { parseText(s, kept); });
    }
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
