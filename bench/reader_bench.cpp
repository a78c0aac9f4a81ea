// parseStylesheet throughput in bytes per second: each real-world style sheet, all of them
// concatenated, and degenerate texts (runs of "/", an unclosed comment, markers, at-rules)
// at three sizes, whose figures stay level when every step is linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "css/parser.h"

namespace {

using cssfilter::Stylesheet;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Times parseStylesheet alone; the style sheet is destroyed outside the timed part.
void parseText(benchmark::State& state, const std::string& text) {
  std::size_t rules = 0;
  for (auto _ : state) {
    auto sheet = std::make_unique<Stylesheet>();
    benchmark::DoNotOptimize(cssfilter::parseStylesheet(text.c_str(), *sheet));
    rules = sheet->rules().size();
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rules"] = static_cast<double>(rules);
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Several small sheets parsed one after the other, counted as one text.
void parseTexts(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& t : texts) bytes += t.size();
  for (auto _ : state) {
    for (const std::string& t : texts) {
      Stylesheet sheet;
      benchmark::DoNotOptimize(cssfilter::parseStylesheet(t.c_str(), sheet));
    }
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
  static std::vector<std::unique_ptr<std::vector<std::string>>> groups;
  const auto keep = [](std::string text) -> const std::string& {
    texts.push_back(std::make_unique<std::string>(std::move(text)));
    return *texts.back();
  };

  std::string all;
  if (std::filesystem::is_directory(corpus)) {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> nested;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".css") continue;
      (entry.path().parent_path() == corpus ? files : nested).push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::sort(nested.begin(), nested.end());
    for (const auto& path : files) {
      const std::string& text = keep(readFile(path));
      all += text;
      all += '\n';
      benchmark::RegisterBenchmark(("corpus/" + path.filename().string()).c_str(),
                                   [&text](benchmark::State& s) { parseText(s, text); });
    }
    // The many small sheets of one package, such as the 82 highlighting themes, as one group.
    std::map<std::filesystem::path, std::vector<std::string>> byDirectory;
    for (const auto& path : nested) {
      byDirectory[path.parent_path()].push_back(readFile(path));
      all += byDirectory[path.parent_path()].back();
      all += '\n';
    }
    for (auto& [directory, group] : byDirectory) {
      groups.push_back(std::make_unique<std::vector<std::string>>(std::move(group)));
      const auto& g = *groups.back();
      benchmark::RegisterBenchmark(("corpus/" + directory.filename().string() + "/*.css").c_str(),
                                   [&g](benchmark::State& s) { parseTexts(s, g); });
    }
    const std::string& whole = keep(std::move(all));
    benchmark::RegisterBenchmark("corpus/all-concatenated",
                                 [&whole](benchmark::State& s) { parseText(s, whole); });
  }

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
