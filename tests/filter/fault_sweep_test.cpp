// Every global memory failure point of a whole conversion: for each operation (allocation,
// reallocation, lock) the k-th call fails, for every k from 1 until the conversion no
// longer reaches a k-th call and succeeds. Each failing call must give its code, give back
// everything it took, leave the host's block unlocked and unchanged and write no
// out-pointer; the successful call at the end must give the same bytes as an undisturbed
// one. Then the ways file output fails, and what the file holds afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "format/byte_view.h"
#include "platform/fault_injection.h"
#include "platform/global_memory.h"
#include "support/file_size_limit.h"
#include "support/heap_usage.h"
#include "support/host_document.h"
#include "support/temp_file.h"
#include "support/unwritable_file.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cssfilter {
namespace {

using platform::fault::Operation;
using testing::Bytes;

const HGLOBAL kUnwrittenHandle = reinterpret_cast<HGLOBAL>(std::intptr_t{0x5A5A});
constexpr std::uint32_t kUnwrittenCount = 0xDEADBEEF;
// No conversion here comes near this many calls of one operation; reaching it means the
// sweep would never end.
constexpr int kMostCalls = 10000;

const char* nameOf(Operation operation) {
  switch (operation) {
    case Operation::Alloc:
      return "allocation";
    case Operation::ReAlloc:
      return "reallocation";
    case Operation::Lock:
      return "lock";
    case Operation::ScreenQuery:
      return "screen query";
    case Operation::FileWrite:
      return "file write";
    case Operation::ShortFileWrite:
      return "short file write";
  }
  return "?";
}

// `rules` rules of about 120 bytes with a mix of shorthands and selector groups, whose
// names are all usable as selectors again on export.
std::string generatedSheet(int rules) {
  std::string css;
  for (int i = 0; i < rules; ++i) {
    const std::string n = std::to_string(i);
    css += ".s" + n + ", h" + std::to_string(i % 6 + 1) + ".c" + n + " { margin: " + std::to_string(i % 9) +
           "pt 2pt; font: bold " + std::to_string(8 + i % 10) + "pt Arial; color: #" +
           std::to_string(100000 + i) + "; border: 1pt solid red; text-decoration: underline }\n";
  }
  return css;
}

// A mid-size sheet: a real one from the corpus when it is there, else the generated one.
std::string midSizeSheet() {
  const std::filesystem::path corpusSheet = std::filesystem::path(CSSFILTER_CORPUS_DIR) / "foundation.css";
  std::ifstream in(corpusSheet, std::ios::binary);
  if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return generatedSheet(2500);
}

Bytes blockBytes(HGLOBAL block) { return testing::globalBlockContents(block); }

// The bytes the process's heaps hold: the sanitizer's count where the build has one; on
// Windows the busy entries of every heap of the process, where global memory blocks and
// the C++ heap both live.
std::optional<std::size_t> heapInUse() {
#ifdef _WIN32
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  if (count == 0 || count > 64) return std::nullopt;
  std::size_t busy = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) return std::nullopt;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) busy += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return busy;
#else
  return testing::heapBytesInUse();
#endif
}

// What must hold after every failing call: nothing kept from the heap (where the build can
// count it; a block left behind would not show as a leak at exit, since the platform still
// knows its handle). Natively the sanitizer counts, on Windows the heaps are walked.
class FaultSweep : public ::testing::Test {
 protected:
  void TearDown() override { platform::fault::reset(); }
};

struct ImportRun {
  FilterError code;
  Bytes document;  // on success
};

// Under Wine the heaps keep a few hundred bytes the first time a failure takes a new way
// out, once per process rather than per call. There every failing call is made once
// unmeasured first: what a call really keeps, it keeps on every call.
constexpr bool kRepeatBeforeMeasuring =
#ifdef _WIN32
    true;
#else
    false;
#endif

ImportRun importWithFailure(const std::string& css, Operation operation, int nth) {
  if (kRepeatBeforeMeasuring && nth > 0) {
    HGLOBAL document = nullptr;
    platform::fault::failNth(operation, nth);
    if (QZ_Import(nullptr, nullptr, css.c_str(), &document, nullptr, nullptr) == FILTER_OK)
      platform::globalFree(document);
    platform::fault::reset();
  }
  const auto heapBefore = heapInUse();
  HGLOBAL document = kUnwrittenHandle;
  platform::fault::failNth(operation, nth);
  const FilterError code = QZ_Import(nullptr, nullptr, css.c_str(), &document, nullptr, nullptr);
  platform::fault::reset();
  if (code != FILTER_OK) {
    EXPECT_EQ(document, kUnwrittenHandle) << "out-pointer written";
    EXPECT_EQ(heapInUse(), heapBefore) << "memory kept";
    return {code, {}};
  }
  Bytes bytes = blockBytes(document);
  EXPECT_EQ(platform::globalFree(document), nullptr);
  return {code, std::move(bytes)};
}

TEST_F(FaultSweep, ImportFailsCleanlyAtEveryGlobalMemoryCall) {
  const std::string css = midSizeSheet();
  const ImportRun reference = importWithFailure(css, Operation::Alloc, 0);
  ASSERT_EQ(reference.code, FILTER_OK);
  ASSERT_GT(reference.document.size(), 200000u) << "big enough for several flushes";

  for (Operation operation : {Operation::Alloc, Operation::ReAlloc, Operation::Lock}) {
    SCOPED_TRACE(nameOf(operation));
    int nth = 1;
    for (;; ++nth) {
      ASSERT_LT(nth, kMostCalls);
      const ImportRun run = importWithFailure(css, operation, nth);
      if (run.code == FILTER_OK) {
        EXPECT_EQ(run.document, reference.document);
        break;
      }
      ASSERT_EQ(run.code, FILTER_OUT_OF_MEMORY) << "call " << nth;
    }
    EXPECT_GT(nth, 1) << "the import makes at least one such call";
    std::printf("import of %zu bytes: %d %s failure points\n", css.size(), nth - 1, nameOf(operation));
  }
}

// The generated sheet's records, placed in an export-form document as the host would hand
// them over.
Bytes midSizeExportDocument() {
  const ImportRun imported = importWithFailure(generatedSheet(150), Operation::Alloc, 0);
  EXPECT_EQ(imported.code, FILTER_OK);
  const ByteView header(imported.document.data(), imported.document.size());
  const std::uint32_t records = header.readAt<std::uint32_t>(12).value_or(0);
  const Bytes body(imported.document.begin() + 16, imported.document.end());
  return testing::HostDocumentBuilder().rawRecords(body, static_cast<std::uint16_t>(records)).build().bytes;
}

struct ExportRun {
  FilterError code;
  std::string text;  // memory output on success, without the zero byte
};

// One memory export of the host's block, which the caller keeps across runs.
ExportRun exportWithFailure(const testing::GlobalBlock& block, const Bytes& document, Operation operation,
                            int nth) {
  if (kRepeatBeforeMeasuring && nth > 0) {
    HGLOBAL text = nullptr;
    platform::fault::failNth(operation, nth);
    if (QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, nullptr) == FILTER_OK)
      platform::globalFree(text);
    platform::fault::reset();
  }
  const auto heapBefore = heapInUse();
  HGLOBAL text = kUnwrittenHandle;
  std::uint32_t count = kUnwrittenCount;
  platform::fault::failNth(operation, nth);
  const FilterError code = QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, &count);
  platform::fault::reset();
  EXPECT_FALSE(block.isLocked()) << "the host's block left locked";
  EXPECT_EQ(block.contents(), document) << "the host's block changed";
  if (code != FILTER_OK) {
    EXPECT_EQ(text, kUnwrittenHandle) << "out-pointer written";
    EXPECT_EQ(count, kUnwrittenCount) << "byte count written";
    EXPECT_EQ(heapInUse(), heapBefore) << "memory kept";
    return {code, {}};
  }
  const Bytes bytes = blockBytes(text);
  EXPECT_EQ(platform::globalFree(text), nullptr);
  EXPECT_EQ(bytes.size(), std::size_t{count} + 1);
  return {code, std::string(bytes.begin(), bytes.end() - 1)};
}

TEST_F(FaultSweep, ExportFailsCleanlyAtEveryGlobalMemoryCall) {
  const Bytes document = midSizeExportDocument();
  const testing::GlobalBlock block(document);
  const ExportRun reference = exportWithFailure(block, document, Operation::Alloc, 0);
  ASSERT_EQ(reference.code, FILTER_OK);
  ASSERT_GT(reference.text.size(), 60000u) << "big enough for several flushes";

  for (Operation operation : {Operation::Alloc, Operation::ReAlloc, Operation::Lock}) {
    SCOPED_TRACE(nameOf(operation));
    int nth = 1;
    for (;; ++nth) {
      ASSERT_LT(nth, kMostCalls);
      const ExportRun run = exportWithFailure(block, document, operation, nth);
      if (run.code == FILTER_OK) {
        EXPECT_EQ(run.text, reference.text);
        break;
      }
      // The first lock is the host's document: a document that cannot be locked is bad
      // input. Every other call is on the output block.
      const FilterError expected =
          operation == Operation::Lock && nth == 1 ? FILTER_BAD_INPUT : FILTER_OUT_OF_MEMORY;
      ASSERT_EQ(run.code, expected) << "call " << nth;
    }
    EXPECT_GT(nth, 1) << "the export makes at least one such call";
    std::printf("export of %zu text bytes: %d %s failure points\n", reference.text.size(), nth - 1,
                nameOf(operation));
  }
}

// One export into a file holding `before`, cut at `position`, with the `nth` call of
// `operation` failing. Gives the code and, in `written`, what the file holds after the
// kept part.
FilterError fileExportWithFailure(const testing::GlobalBlock& block, const Bytes& document,
                                  const std::string& before, std::size_t position, Operation operation,
                                  int nth, std::string& written) {
  const auto run = [&](bool measured) {
    testing::TempFile file;
    std::uint32_t count = 0;
    EXPECT_TRUE(
        platform::writeFile(file.handle(), before.data(), static_cast<std::uint32_t>(before.size()), count));
    file.seek(position);
    const auto heapBefore = heapInUse();
    std::uint32_t byteCount = kUnwrittenCount;
    platform::fault::failNth(operation, nth);
    const FilterError code = QZ_Export(block.handle(), file.handle(), nullptr, nullptr, &byteCount);
    platform::fault::reset();
    if (!measured) return code;
    EXPECT_FALSE(block.isLocked()) << "the host's block left locked";
    EXPECT_EQ(block.contents(), document) << "the host's block changed";
    if (code != FILTER_OK) {
      EXPECT_EQ(byteCount, kUnwrittenCount) << "byte count written";
      EXPECT_EQ(heapInUse(), heapBefore) << "memory kept";
    }
    const std::string contents = file.contents();
    EXPECT_EQ(contents.substr(0, position), before.substr(0, position));
    written = contents.size() > position ? contents.substr(position) : std::string();
    if (code == FILTER_OK) {
      EXPECT_EQ(byteCount, written.size());
    }
    return code;
  };
  if (kRepeatBeforeMeasuring) run(false);
  return run(true);
}

// Every write of a file export failing in turn, having written nothing or only the first
// half of its bytes: each gives 5, and the file holds, after the part before the handle's
// position, the text of the writes before (whole flushes of 6000 bytes or more, each the
// next piece of the undisturbed text), then the half that reached it, and nothing more.
TEST_F(FaultSweep, FileExportFailsCleanlyAtEveryWrite) {
  const Bytes document = midSizeExportDocument();
  const testing::GlobalBlock block(document);
  const ExportRun reference = exportWithFailure(block, document, Operation::Alloc, 0);
  ASSERT_EQ(reference.code, FILTER_OK);
  const std::string& text = reference.text;
  const std::string before = "kept|cut away";
  constexpr std::size_t kPosition = 5;

  // Where each write starts in the text, from the runs in which it fails.
  std::vector<std::size_t> starts;
  std::string written;
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, kMostCalls);
    SCOPED_TRACE("write " + std::to_string(nth) + " fails");
    const FilterError code =
        fileExportWithFailure(block, document, before, kPosition, Operation::FileWrite, nth, written);
    if (code == FILTER_OK) {
      EXPECT_EQ(written, text);
      break;
    }
    ASSERT_EQ(code, FILTER_OUTPUT_FAILED);
    ASSERT_EQ(written, text.substr(0, written.size())) << "not the text's beginning";
    if (!starts.empty()) {
      EXPECT_GE(written.size(), starts.back() + 6000) << "not a whole flush before it";
    }
    starts.push_back(written.size());
  }
  ASSERT_GT(starts.size(), 3u) << "big enough for several flushes";
  EXPECT_EQ(starts.front(), 0u);
  EXPECT_LT(starts.back(), text.size());

  for (std::size_t k = 0; k <= starts.size(); ++k) {
    SCOPED_TRACE("write " + std::to_string(k + 1) + " cut short");
    const FilterError code = fileExportWithFailure(
        block, document, before, kPosition, Operation::ShortFileWrite, static_cast<int>(k + 1), written);
    if (k == starts.size()) {
      EXPECT_EQ(code, FILTER_OK);
      EXPECT_EQ(written, text);
      break;
    }
    EXPECT_EQ(code, FILTER_OUTPUT_FAILED);
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    EXPECT_EQ(written, text.substr(0, starts[k] + (end - starts[k]) / 2));
  }
  std::printf("export into a file of %zu text bytes: %zu write failure points, each failing and cut short\n",
              text.size(), starts.size());

  // Global memory into a file: the host's document is the only block, and a document that
  // cannot be locked is bad input, found before the file is cut.
  for (Operation operation : {Operation::Alloc, Operation::ReAlloc, Operation::Lock}) {
    SCOPED_TRACE(nameOf(operation));
    int nth = 1;
    for (;; ++nth) {
      ASSERT_LT(nth, kMostCalls);
      const FilterError code =
          fileExportWithFailure(block, document, before, kPosition, operation, nth, written);
      if (code == FILTER_OK) {
        EXPECT_EQ(written, text);
        break;
      }
      ASSERT_EQ(code, FILTER_BAD_INPUT) << "call " << nth;
      EXPECT_EQ(written, before.substr(kPosition)) << "the file changed";
    }
    std::printf("export into a file: %d %s failure points\n", nth - 1, nameOf(operation));
  }
}

#ifdef _WIN32
platform::FileHandle closedHandle() {
  char directory[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "csf", 0, name) == 0)
    return nullptr;
  HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  CloseHandle(handle);
  return handle;
}
#else
platform::FileHandle closedHandle() {
  const int descriptor = dup(STDERR_FILENO);
  if (descriptor < 0) return nullptr;
  close(descriptor);
  return reinterpret_cast<platform::FileHandle>(static_cast<std::intptr_t>(descriptor));
}
#endif

// File output that fails: result 5, no byte count, the host's block unlocked and
// unchanged, and the file holding what the README states: cut off at the position the
// handle had, then the text of every flush that went through, then whatever part of the
// failing write reached it, and nothing more. A handle that cannot be cut off leaves the
// file as it was.
TEST_F(FaultSweep, FileOutputFailuresGiveCode5) {
  const Bytes document = midSizeExportDocument();
  const testing::GlobalBlock block(document);
  const ExportRun reference = exportWithFailure(block, document, Operation::Alloc, 0);
  ASSERT_EQ(reference.code, FILTER_OK);
  const std::string before = "kept|cut away";
  constexpr std::size_t kPosition = 5;
  // A limit that lets the first flushes through and stops within a later one.
  constexpr std::size_t kLimit = 20000;

  enum class Kind { ReadOnly, Closed, RefusesWrites, ShortWrite };
  struct Case {
    const char* name;
    Kind kind;
  };
  const Case cases[] = {
      {"read-only handle", Kind::ReadOnly},
      {"closed handle", Kind::Closed},
      {"a handle that refuses every write", Kind::RefusesWrites},
      {"a write cut short by the file size limit", Kind::ShortWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFile file;
    std::uint32_t written = 0;
    ASSERT_TRUE(platform::writeFile(file.handle(), before.data(), static_cast<std::uint32_t>(before.size()),
                                    written));
    file.seek(kPosition);
    testing::UnwritableFile unwritable;
    std::optional<testing::FileSizeLimit> limit;
    platform::FileHandle handle = nullptr;
    std::string expected;
    switch (c.kind) {
      case Kind::ReadOnly:
        handle = file.readOnlyHandle();
        expected = before;
        break;
      case Kind::Closed:
        handle = closedHandle();
        expected = before;
        break;
      case Kind::RefusesWrites:
        if (!unwritable.available()) {
          std::printf("skipped here: %s\n", c.name);
          continue;
        }
        handle = unwritable.handle();
        expected = before;  // another file: this one is not touched
        break;
      case Kind::ShortWrite:
        limit.emplace(kLimit);
        if (!limit->available()) {
          std::printf("skipped here: %s\n", c.name);
          continue;
        }
        handle = file.handle();
        expected = (before.substr(0, kPosition) + reference.text).substr(0, kLimit);
        break;
    }
    ASSERT_NE(handle, nullptr);
    std::uint32_t count = kUnwrittenCount;
    const FilterError code = QZ_Export(block.handle(), handle, nullptr, nullptr, &count);
    limit.reset();
    EXPECT_EQ(code, FILTER_OUTPUT_FAILED);
    EXPECT_EQ(count, kUnwrittenCount);
    EXPECT_FALSE(block.isLocked());
    EXPECT_EQ(file.contents(), expected);
  }
}

}  // namespace
}  // namespace cssfilter
