// The whole import held to the documents it gave when these digests were recorded: every
// real-world style sheet, each in a few altered forms (letters in upper case, bytes dropped
// at a fixed stride, cut short, as UTF-16), and generated texts of the shapes that stress
// the reader and the merge. A digest is the result code, the block size and the FNV-1a
// hash (64 bits) of the whole block, so any changed byte shows.
//
// The sheets are read from CSSFILTER_CORPUS_DIR; the test skips them when it is missing.
// To record the digests again, run the test with CSSFILTER_RECORD_DIGESTS set to a file
// name: it writes the rows there instead of comparing (tests/import/data/corpus_digests.inc).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "platform/global_memory.h"
#include "support/file_reading.h"

namespace cssfilter {
namespace {

struct Digest {
  int code = 0;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const Digest&) const = default;
};

struct RecordedDigest {
  const char* name;
  int code;
  std::uint64_t size;
  std::uint64_t hash;
};

constexpr RecordedDigest kRecorded[] = {
#include "import/data/corpus_digests.inc"
    {nullptr, 0, 0, 0},  // ends the table
};

std::uint64_t fnv1a64(const unsigned char* bytes, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3u;
  return h;
}

// One QZ_Import of `text` (which holds its own terminator) and the digest of its block.
Digest importDigest(const std::string& text) {
  HGLOBAL out = nullptr;
  Digest digest;
  digest.code = QZ_Import(nullptr, nullptr, text.data(), &out, nullptr, nullptr);
  if (digest.code != FILTER_OK) return digest;
  digest.size = platform::globalSize(out);
  if (const void* data = platform::globalLock(out)) {
    digest.hash = fnv1a64(static_cast<const unsigned char*>(data), digest.size);
    platform::globalUnlock(out);
  }
  platform::globalFree(out);
  return digest;
}

std::string terminated(std::string text) {
  text.push_back('\0');
  return text;
}

// The forms each sheet is imported in, named by a suffix of the row name.
std::vector<std::pair<std::string, std::string>> variantsOf(const std::string& css) {
  std::vector<std::pair<std::string, std::string>> variants;
  // A zero byte inside a sheet would end it early; none of the sheets has one.
  variants.emplace_back("", terminated(css));

  std::string upper = css;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  variants.emplace_back(":upper", terminated(upper));

  std::string dropped;
  for (std::size_t i = 0; i < css.size(); ++i)
    if (i % 13 != 12) dropped.push_back(css[i]);
  variants.emplace_back(":drop13", terminated(dropped));

  variants.emplace_back(":cut61", terminated(css.substr(0, css.size() * 61 / 100)));

  // Each byte as one UTF-16 unit, little-endian, after the byte-order mark.
  std::string wide = "\xFF\xFE";
  for (char c : css) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  wide.append(2, '\0');
  variants.emplace_back(":utf16le", wide);
  return variants;
}

// Texts made here, the same on every platform: a fixed seed and the engine's raw output.
std::vector<std::pair<std::string, std::string>> generatedTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  std::mt19937 engine(20261224);
  const std::string_view meaningful = "{};:@/*<!->,.#\"'% \t\r\n\\abpxz09()";
  for (int round = 0; round < 200; ++round) {
    const std::size_t length = engine() % 400;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const auto bits = static_cast<std::uint32_t>(engine());
      const char c =
          (bits & 1) ? meaningful[(bits >> 1) % meaningful.size()] : static_cast<char>((bits >> 8) & 0xFF);
      text.push_back(c == '\0' ? ' ' : c);
    }
    texts.emplace_back("random/" + std::to_string(round), terminated(text));
  }

  // Declarations drawn from the properties and values the conversions read, under
  // selectors that repeat, so that merges across rules and duplicates are exercised.
  // clang-format off
  const std::string_view declarations[] = {
      "display:table-cell", "display:inline", "display:none", "display:list-item", "display:table",
      "border:1pt solid red", "border:thick double #00f", "border-left:2px dotted", "border-width:1px 2px",
      "border-style:solid none", "border-color:red green blue", "padding:1pt 2pt 3pt 4pt", "padding-left:5mm",
      "margin:1in", "margin:1pt 2pt", "margin-top:-3pt", "margin-left:2em", "width:50%", "height:2cm",
      "height:auto", "top:1pt", "left:-1pt", "position:absolute", "float:right", "float:left",
      "white-space:pre", "white-space:nowrap", "font:italic bold 12pt/14pt 'Times New Roman', serif",
      "font-family:monospace", "font-family:\"Arial Black\"", "font-size:150%", "font-size:1.5em",
      "font-size:x-large", "font-weight:900", "font-weight:lighter", "font-style:normal",
      "text-decoration:underline line-through", "text-decoration:none", "color:#abc", "color:RED",
      "color:rgb(10%,20%,30%)", "background:url(x) #123456", "background-color:transparent",
      "text-align:center", "text-align:justify", "text-indent:1cm", "text-indent:10%", "line-height:normal",
      "line-height:1.5em", "line-height:12pt", "line-height:120%", "list-style:square inside",
      "list-style-type:upper-roman", "list-style-type:decimal", "list-style-type:none", "widows:5",
      "orphans:3", "page-break-before:always", "page-break-after:avoid", "page-break-inside:avoid",
      "vertical-align:middle", "vertical-align:bottom", "COLOR:Blue", "Margin-Left:1PT"};
  // clang-format on
  const std::string_view selectors[] = {"p",        "h1",     "td", "li", "a:hover",
                                        "div.note", "span#x", "*",  "TD", "p"};
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const int rules = 1 + static_cast<int>(engine() % 12);
    for (int r = 0; r < rules; ++r) {
      const int count = 1 + static_cast<int>(engine() % 4);
      for (int s = 0; s < count; ++s) {
        if (s != 0) text += ", ";
        text += selectors[engine() % std::size(selectors)];
      }
      text += " {";
      const int n = static_cast<int>(engine() % 9);
      for (int d = 0; d < n; ++d) {
        text += declarations[engine() % std::size(declarations)];
        text += "; ";
      }
      text += "}\n";
    }
    texts.emplace_back("mixed/" + std::to_string(round), terminated(text));
  }

  // Degenerate shapes: long values under many selectors, one selector of many names,
  // one rule of many declarations, long runs of what starts comments and markers.
  std::string longValue;
  for (int i = 0; i < 300; ++i) {
    longValue += 's';
    longValue += std::to_string(i);
    longValue += ',';
  }
  longValue += "t { padding: " + std::string(5000, '1') + "pt; border-color: " + std::string(3000, 'a') +
               "; text-decoration: " + std::string(4000, ' ') +
               "underline; font-family: " + std::string(3000, 'F') + " }";
  texts.emplace_back("degenerate/long-values", terminated(longValue));
  std::string sameNames;
  for (int i = 0; i < 2000; ++i) sameNames += "p,P,";
  sameNames += "p{color:red}";
  texts.emplace_back("degenerate/same-names", terminated(sameNames));
  std::string manyDeclarations = "p{";
  for (int i = 0; i < 3000; ++i) manyDeclarations += "margin:" + std::to_string(i % 7) + "pt;color:red;";
  manyDeclarations += "}";
  texts.emplace_back("degenerate/many-declarations", terminated(manyDeclarations));
  for (const char* unit : {"/", "/*", "<!--", "-->", "{", "}", ";", "@m{", "p{a:", ","}) {
    std::string text;
    while (text.size() < 20000) text += unit;
    text += "q{color:red}";
    std::string name = "degenerate/runs ";
    name += unit;
    texts.emplace_back(name, terminated(text));
  }
  texts.emplace_back("degenerate/long-name", terminated(std::string(70000, 'n') + "{color:red}"));
  texts.emplace_back("degenerate/high-bytes",
                     terminated("\x80\x81\x8D\x9F\xA0\xFF{color:red} \xC4.x{margin:1pt}"));
  return texts;
}

// Every text of the check, by row name, in a fixed order.
std::map<std::string, std::string> allTexts(bool& corpusFound) {
  std::map<std::string, std::string> texts;
  const std::filesystem::path corpus = CSSFILTER_CORPUS_DIR;
  const std::vector<std::filesystem::path> sheets = testing::corpusStyleSheets(corpus);
  corpusFound = !sheets.empty();
  for (const std::filesystem::path& path : sheets) {
    const std::string name = "corpus/" + path.lexically_relative(corpus).generic_string();
    for (auto& [suffix, text] : variantsOf(testing::readFile(path)))
      texts.emplace(name + suffix, std::move(text));
  }
  for (auto& [name, text] : generatedTexts()) texts.emplace(name, std::move(text));
  return texts;
}

std::string hex(std::uint64_t value) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

TEST(CorpusCheck, EveryTextGivesTheRecordedDocument) {
  bool corpusFound = false;
  const std::map<std::string, std::string> texts = allTexts(corpusFound);

  if (const char* record = std::getenv("CSSFILTER_RECORD_DIGESTS")) {
    std::ofstream out(record, std::ios::binary);
    out << "// Digests of the import's documents, written by corpus_check_test: {name, result code,\n"
           "// block size, FNV-1a 64 of the block}.\n";
    for (const auto& [name, text] : texts) {
      const Digest d = importDigest(text);
      out << "{\"" << name << "\", " << d.code << ", " << d.size << "u, " << hex(d.hash) << "u},\n";
    }
    GTEST_SKIP() << "digests written to " << record;
  }

  std::map<std::string, Digest> recorded;
  for (const RecordedDigest& row : kRecorded)
    if (row.name != nullptr) recorded[row.name] = {row.code, row.size, row.hash};

  std::size_t compared = 0;
  for (const auto& [name, text] : texts) {
    const auto found = recorded.find(name);
    if (found == recorded.end()) {
      ADD_FAILURE() << name << ": no recorded digest";
      continue;
    }
    const Digest actual = importDigest(text);
    EXPECT_EQ(actual, found->second) << name << ": code " << actual.code << ", " << actual.size
                                     << " bytes, hash " << hex(actual.hash);
    ++compared;
  }
  // A sheet that was recorded but is no longer in the corpus directory shows too.
  if (corpusFound) {
    for (const auto& [name, digest] : recorded)
      EXPECT_TRUE(texts.contains(name)) << name << ": recorded, but not found";
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace cssfilter
