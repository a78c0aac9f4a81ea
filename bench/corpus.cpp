// Loading the benchmark corpus.
#include "corpus.h"

#include <map>

#include "support/file_reading.h"

namespace cssfilter::bench {

// Sorts the files by whether their parent path equals `directory`, then reads the direct ones
// before the nested ones, so that `all` holds every sheet ahead of any group text.
Corpus loadCorpus(const std::filesystem::path& directory) {
  Corpus corpus;
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> nested;
  for (const std::filesystem::path& path : testing::corpusStyleSheets(directory))
    (path.parent_path() == directory ? files : nested).push_back(path);
  for (const auto& path : files) {
    corpus.sheets.push_back({path.filename().string(), testing::readFile(path)});
    corpus.all += corpus.sheets.back().text + '\n';
  }
  std::map<std::filesystem::path, std::vector<std::string>> byDirectory;
  for (const auto& path : nested) {
    byDirectory[path.parent_path()].push_back(testing::readFile(path));
    corpus.all += byDirectory[path.parent_path()].back() + '\n';
  }
  // Moving the texts out is fine here, as `all` already has its copies.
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
