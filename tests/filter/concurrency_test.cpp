// Conversions on many threads at once: sixteen threads import real-world and generated
// sheets (8-bit and UTF-16) and export documents, to memory and to files of their own, all
// at the same time, and every result must equal what the same call gave on one thread.
// Run under the thread sanitizer (the tsan preset) it also shows that calls share no state
// they write without synchronisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "format/byte_view.h"
#include "platform/global_memory.h"
#include "support/host_document.h"
#include "support/temp_file.h"
#include "support/threads.h"

namespace cssfilter {
namespace {

using testing::Bytes;

constexpr int kThreads = 16;
// Real-world sheets up to this size take part, so that the run stays short under the
// thread sanitizer and Wine; the larger ones add time, not cases.
constexpr std::uintmax_t kLargestCorpusSheet = 200 * 1024;

struct ImportJob {
  std::string name{};
  Bytes text{};  // with its terminator: 8-bit, or UTF-16 with a mark
  FilterError code = FILTER_OK;
  Bytes document{};
};

struct ExportJob {
  std::string name{};
  Bytes document{};
  bool toFile = false;
  FilterError code = FILTER_OK;
  std::string text{};
};

Bytes terminated(const std::string& css) {
  Bytes bytes(css.begin(), css.end());
  bytes.push_back(0);
  return bytes;
}

// The sheet as UTF-16 with its byte-order mark, in either byte order; bytes above 0x7F
// become the unit of the same value.
Bytes wide(const std::string& css, bool bigEndian) {
  Bytes bytes;
  auto unit = [&](unsigned value) {
    const auto low = static_cast<unsigned char>(value & 0xFF), high = static_cast<unsigned char>(value >> 8);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  };
  unit(0xFEFF);
  for (char c : css) unit(static_cast<unsigned char>(c));
  unit(0);
  return bytes;
}

std::string generatedSheet(int rules, int seed) {
  std::string css;
  for (int i = 0; i < rules; ++i) {
    const std::string n = std::to_string(i * 7 + seed);
    css += ".k" + n + ", p.q" + n + " { margin: " + std::to_string(i % 5) + "pt; font: italic " +
           std::to_string(9 + i % 7) + "pt 'Times New Roman'; color: rgb(" + std::to_string(i % 256) +
           ", 10, 20); border-left: 2px dotted blue; padding: 1em 2em }\n";
  }
  return css;
}

// One call, as every thread makes it.
void runImport(const Bytes& text, FilterError& code, Bytes& document) {
  HGLOBAL block = nullptr;
  code = QZ_Import(nullptr, nullptr, text.data(), &block, nullptr, nullptr);
  document.clear();
  if (code == FILTER_OK) {
    document = testing::globalBlockContents(block);
    platform::globalFree(block);
  }
}

void runExport(const testing::GlobalBlock& block, bool toFile, FilterError& code, std::string& text) {
  text.clear();
  std::uint32_t count = 0;
  if (toFile) {
    testing::TempFile file;
    code = QZ_Export(block.handle(), file.handle(), nullptr, nullptr, &count);
    if (code == FILTER_OK) text = file.contents();
    return;
  }
  HGLOBAL out = nullptr;
  code = QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &out, nullptr, &count);
  if (code == FILTER_OK) {
    const Bytes bytes = testing::globalBlockContents(out);
    platform::globalFree(out);
    if (!bytes.empty()) text.assign(bytes.begin(), bytes.end() - 1);
  }
}

std::vector<ImportJob> importJobs() {
  std::vector<ImportJob> jobs;
  const std::filesystem::path corpus = CSSFILTER_CORPUS_DIR;
  if (std::filesystem::is_directory(corpus)) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".css") continue;
      if (entry.file_size() > kLargestCorpusSheet) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string css((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      jobs.push_back({.name = entry.path().filename().string(), .text = terminated(css)});
    }
  }
  std::sort(jobs.begin(), jobs.end(), [](const ImportJob& a, const ImportJob& b) { return a.name < b.name; });
  const std::string sheet = generatedSheet(400, 3);
  jobs.push_back({.name = "generated", .text = terminated(sheet)});
  jobs.push_back({.name = "generated, UTF-16 little-endian", .text = wide(sheet, false)});
  jobs.push_back({.name = "generated, UTF-16 big-endian", .text = wide(sheet, true)});
  jobs.push_back({.name = "no rule", .text = terminated("/* only a comment */")});
  return jobs;
}

std::vector<ExportJob> exportJobs() {
  std::vector<ExportJob> jobs;
  for (int seed : {1, 2, 5}) {
    FilterError code;
    Bytes imported;
    runImport(terminated(generatedSheet(60 * seed, seed)), code, imported);
    EXPECT_EQ(code, FILTER_OK);
    if (code != FILTER_OK) continue;
    const ByteView view(imported.data(), imported.size());
    const auto records = static_cast<std::uint16_t>(view.readAt<std::uint32_t>(12).value_or(0));
    const Bytes body(imported.begin() + 16, imported.end());
    const Bytes document = testing::HostDocumentBuilder().rawRecords(body, records).build().bytes;
    for (bool toFile : {false, true}) {
      jobs.push_back({.name = "document " + std::to_string(seed) + (toFile ? ", file" : ", memory"),
                      .document = document,
                      .toFile = toFile});
    }
  }
  const Bytes versionTooNew = testing::HostDocumentBuilder()
                                  .version(1401)
                                  .record(testing::StyleRecord::paragraph(u"p"))
                                  .build()
                                  .bytes;
  jobs.push_back({.name = "version too new", .document = versionTooNew});
  return jobs;
}

TEST(Concurrency, SixteenThreadsGiveTheSingleThreadedResults) {
  std::vector<ImportJob> imports = importJobs();
  std::vector<ExportJob> exports = exportJobs();
  for (ImportJob& job : imports) runImport(job.text, job.code, job.document);
  std::vector<std::unique_ptr<testing::GlobalBlock>> blocks;
  for (ExportJob& job : exports) {
    blocks.push_back(std::make_unique<testing::GlobalBlock>(job.document));
    runExport(*blocks.back(), job.toFile, job.code, job.text);
  }
  ASSERT_EQ(imports.back().code, FILTER_GENERAL_FAILURE);
  ASSERT_EQ(exports.back().code, FILTER_VERSION_TOO_NEW);

  // Every thread makes every call once, each starting at a different job, so that imports
  // and exports of every kind overlap; the host blocks of the exports are shared by all
  // threads, as a host may share a document.
  const std::size_t calls = imports.size() + exports.size();
  std::atomic<int> mismatches{0};
  testing::onThreadsAtOnce(kThreads, [&](int t) {
    FilterError code;
    Bytes document;
    std::string text;
    for (std::size_t i = 0; i < calls; ++i) {
      const std::size_t call = (i + static_cast<std::size_t>(t) * calls / kThreads) % calls;
      bool same;
      if (call < imports.size()) {
        const ImportJob& job = imports[call];
        runImport(job.text, code, document);
        same = code == job.code && document == job.document;
      } else {
        const std::size_t index = call - imports.size();
        const ExportJob& job = exports[index];
        runExport(*blocks[index], job.toFile, code, text);
        same = code == job.code && text == job.text;
      }
      if (!same) {
        std::printf("thread %d, call %zu: differs from the single-threaded result\n", t, call);
        ++mismatches;
      }
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
  for (std::size_t i = 0; i < exports.size(); ++i) {
    EXPECT_FALSE(blocks[i]->isLocked()) << exports[i].name;
    EXPECT_EQ(blocks[i]->contents(), exports[i].document) << exports[i].name;
  }
  std::printf("%d threads, %zu imports and %zu exports each\n", kThreads, imports.size(), exports.size());
}

}  // namespace
}  // namespace cssfilter
