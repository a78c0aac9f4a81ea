// The reader on whatever it is given: the real-world style sheets, random bytes and
// degenerate texts. Under the sanitizers of the dev build this shows that no read leaves
// its buffer; the checks show that what comes out is well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "css/parser.h"
#include "vocabulary/char_class.h"

namespace cssfilter {
namespace {

// Every selector text is a non-empty piece free of white space, control characters and
// commas; every declaration is a single property whose value holds only the characters
// that the block parser keeps.
void expectWellFormed(const Stylesheet& sheet) {
  const auto keptInValue = [](char c) {
    return isLetter(c) || isDigit(c) || c == ' ' ||
           std::string_view("#.-(),\"'%/").find(c) != std::string_view::npos;
  };
  for (const auto& rule : sheet.rules()) {
    ASSERT_NE(rule, nullptr);
    for (const auto& selector : rule->selectors()) {
      ASSERT_NE(selector, nullptr);
      const std::string& text = selector->text();
      const bool clean = std::none_of(text.begin(), text.end(),
                                      [](char c) { return isWhiteSpace(c) || isControl(c) || c == ','; });
      EXPECT_TRUE(!text.empty() && clean) << "selector \"" << text << '"';
    }
    for (const auto& d : rule->declarations()) {
      ASSERT_NE(d, nullptr);
      EXPECT_TRUE(d->propertyId() >= 1 && d->propertyId() < property::kFirstShorthand) << d->propertyId();
      EXPECT_TRUE(std::all_of(d->value().begin(), d->value().end(), keptInValue))
          << "value \"" << d->value() << '"';
    }
  }
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReaderRobustness, RealWorldStyleSheets) {
  const std::filesystem::path corpus = CSSFILTER_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".css") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    const std::string text = readFile(entry.path());
    Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(text.c_str(), sheet), 0);
    EXPECT_FALSE(sheet.rules().empty());
    expectWellFormed(sheet);
  }
  EXPECT_GT(files, 0u);
}

TEST(ReaderRobustness, RandomBytes) {
  // A fixed seed and the engine's raw output, so every platform sees the same texts. Half
  // of the characters come from the ones the reader gives a meaning to.
  std::mt19937 engine(20261222);
  const std::string_view meaningful = "{};:@/*<!->,.#\"'% \t\r\n\\abpxz09()";
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = engine() % 300;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const auto r = static_cast<std::uint32_t>(engine());
      char c = (r & 1) ? meaningful[(r >> 1) % meaningful.size()] : static_cast<char>((r >> 8) & 0xFF);
      text.push_back(c == '\0' ? ' ' : c);
    }
    SCOPED_TRACE(round);
    Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(text.c_str(), sheet), text.empty() ? -1 : 0);
    expectWellFormed(sheet);
  }
}

TEST(ReaderRobustness, DegenerateTexts) {
  // Long runs of what starts comments, markers, blocks and at-rules; an unclosed comment;
  // nothing but separators.
  const std::string units[] = {"/", "*", "/*", "*/", "<",    "<!--", "-->", "-", "{",    "}", ";",
                               "@", ":", "'",  "p{", "p{a:", "a:b;", "@m{", ",", "rgb(", "#"};
  for (const std::string& unit : units) {
    SCOPED_TRACE(unit);
    std::string text;
    while (text.size() < 100000) text += unit;
    Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(text.c_str(), sheet), 0);
    expectWellFormed(sheet);
  }
  Stylesheet sheet;
  ASSERT_EQ(parseStylesheet(("p{color:red}/*" + std::string(100000, 'x')).c_str(), sheet), 0);
  EXPECT_EQ(sheet.rules().size(), 1u);
}

}  // namespace
}  // namespace cssfilter
