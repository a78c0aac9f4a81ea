// Loading the benchmark corpus.
#include "corpus.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace cssfilter::bench {
namespace {

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Corpus loadCorpus(const std::filesystem::path& directory) {
  Corpus corpus;
  if (!std::filesystem::is_directory(directory)) return corpus;
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> nested;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".css") continue;
    (entry.path().parent_path() == directory ? files : nested).push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting keeps the sheets, and the bytes of the
  // concatenated text, the same from run to run.
  std::sort(files.begin(), files.end());
  std::sort(nested.begin(), nested.end());
  for (const auto& path : files) {
    corpus.sheets.push_back({path.filename().string(), readFile(path)});
    corpus.all += corpus.sheets.back().text + '\n';
  }
  std::map<std::filesystem::path, std::vector<std::string>> byDirectory;
  for (const auto& path : nested) {
    byDirectory[path.parent_path()].push_back(readFile(path));
    corpus.all += byDirectory[path.parent_path()].back() + '\n';
  }
  // The texts can be moved out because the loop above has already copied them into corpus.all.
  for (auto& [subdirectory, texts] : byDirectory)
    corpus.groups.push_back({subdirectory.filename().string() + "/*.css", std::move(texts)});
  return corpus;
}

CorpusSheet joined(const CorpusGroup& group) {
  CorpusSheet sheet{group.name, {}};
  for (const std::string& text : group.texts) sheet.text += text + '\n';
  return sheet;
}

}  // namespace cssfilter::bench
