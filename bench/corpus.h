// The real-world style sheets the benchmarks read: each sheet of the corpus directory on
// its own, the many small sheets of each subdirectory (such as the highlighting themes) as
// one group, and everything concatenated.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cssfilter::bench {

struct CorpusSheet {
  std::string name;  // file name, or "<subdirectory>/*.css" for a joined group
  std::string text;
};

struct CorpusGroup {
  std::string name;  // "<subdirectory>/*.css"
  std::vector<std::string> texts;
};

struct Corpus {
  std::vector<CorpusSheet> sheets;  // the files directly in the directory, by name
  std::vector<CorpusGroup> groups;  // one per subdirectory, files by name
  std::string all;                  // sheets, then groups, each text followed by a line feed
};

// Reads every .css file under `directory`; an empty corpus when it does not exist.
Corpus loadCorpus(const std::filesystem::path& directory);
// The texts of a group joined into one, each followed by a line feed.
CorpusSheet joined(const CorpusGroup& group);

}  // namespace cssfilter::bench
