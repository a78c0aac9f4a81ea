// Hostile sheets: the import of generated texts of 1, 4 and 16 MB of every shape that
// could make it slow or big (long values read by many selectors, for every property of
// the vocabulary in four forms; huge selector groups, huge rules, one huge selector or
// value, unclosed strings and comments, deep nesting, NUL bytes, UTF-16 with odd unit
// counts and lone surrogates; names that collide under the style index's former hash, and
// under its fast hash whatever the seed; names of bytes 0x80-0xFF). Per shape and size it
// prints the time (processor time of the importing thread, and elapsed), the peak memory
// the import added to the process and the document's size, then the ratios of 16 MB to
// 1 MB against the goals: at most 17 times the time for 16 times the input, and a peak
// of at most 4 times input plus output.
//
// Each run is a child process of its own, so that one run's heap does not lend memory to
// the next, and a case that runs longer than the time limit is stopped and shown as such;
// a size is run up to --runs times (7) while the runs are quick, the best time kept. The
// Windows build runs under Wine too; there the peak is the child's whole working set
// beyond what it held before the import, and every run costs a process start.
//
//   hostile [SHAPE-SUBSTRING] [--limit SECONDS] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "hostile_process.h"

namespace {

using hostile::Measure;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSizes[] = {1 * kMiB, 4 * kMiB, 16 * kMiB};

// The text for one size: 8-bit text with its terminator, or UTF-16 with mark and
// terminator. Generators write straight into `out`, which holds about `bytes` bytes.
using Generator = std::function<void(std::size_t bytes, std::string& out)>;

struct Shape {
  std::string name;
  Generator generate;
};

// Repeats `piece` until `out` holds about `bytes` more bytes.
void repeat(std::string& out, std::string_view piece, std::size_t bytes) {
  const std::size_t end = out.size() + bytes;
  while (out.size() + piece.size() <= end) out.append(piece);
}

// One rule: distinct selectors, half the text, sharing a block with one long value of the
// property, the other half: `head`, then `piece` repeated, then `tail`.
Generator longValueManySelectors(std::string property, std::string head, std::string piece,
                                 std::string tail = "") {
  return [property, head, piece, tail](std::size_t bytes, std::string& out) {
    std::size_t i = 0;
    while (out.size() < bytes / 2) {
      if (i != 0) out += ',';
      out += 's';
      out += std::to_string(i++);
    }
    out += '{' + property + ':' + head;
    repeat(out, piece, bytes - out.size() - tail.size() - 2);
    out += tail + '}';
  };
}

// The value forms every property is given: digits alone, digits with a unit, a word, and
// a function with many arguments. Each is valid for some properties and dropped by the
// reader for the others; either way no style may read it again.
struct ValueForm {
  const char* name;
  const char *head, *piece, *tail;
};
constexpr ValueForm kValueForms[] = {
    {"digits", "", "0", "5"},
    {"digits and unit", "", "0", "5pt"},
    {"word", "", "a", ""},
    {"function", "rgb(", "0,", "0)"},
};

// The property names of the vocabulary's table, so that a property added to it is covered.
constexpr const char* kPropertyNames[] = {
#define PROPERTY(id, name, text, accepts) text,
#include "vocabulary/properties.def"
#undef PROPERTY
};

// The style index's hash before it was keyed: fixed constants and, per eight bytes, a step
// that can be inverted. Kept here to make names that all have one hash under it: a 16-byte
// name whose second word undoes the state its first word left gives the same state after
// both for any first word.
constexpr std::uint64_t formerHashStep(std::uint64_t state, std::uint64_t word) {
  state = (state ^ word) * 0xFF51AFD7ED558CCDu;
  return state ^ (state >> 32);
}

// Bytes that read as part of a selector name: ASCII letters and digits, and 0xA0-0xFF.
bool isNameByte(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         byte >= 0xA0;
}

// One group of distinct 16-byte selectors that all share one hash under the former hash.
void collidingNames(std::size_t bytes, std::string& out) {
  constexpr std::uint64_t kStart = 0x9E3779B97F4A7C15u ^ 16;   // the former seed for 16 bytes
  constexpr std::uint64_t kSharedState = 0x1234567890ABCDEFu;  // before the second word's step
  constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  char name[16];
  for (std::uint64_t i = 0; out.size() + 32 < bytes; ++i) {
    std::uint64_t first = 0;
    for (std::uint64_t n = i, b = 0; b < 8; ++b, n /= kDigits.size()) {
      name[b] = kDigits[n % kDigits.size()];
      first |= std::uint64_t{static_cast<unsigned char>(name[b])} << (8 * b);
    }
    const std::uint64_t second = formerHashStep(kStart, first) ^ kSharedState;
    bool usable = true;
    for (int b = 0; b < 8; ++b) {
      name[8 + b] = static_cast<char>(second >> (8 * b));
      usable = usable && isNameByte(static_cast<unsigned char>(name[8 + b]));
    }
    if (!usable) continue;
    if (!out.empty()) out += ',';
    out.append(name, sizeof name);
  }
  out += "{color:red}";
}

// One group of distinct 256-byte selectors that share one hash under the style index's
// fast hash whatever its seed: flipping the top bit of a word's last byte, and of the next
// word's fourth and last bytes, leaves its state after the two words as it was.
void namesOfOneFastHash(std::size_t bytes, std::string& out) {
  constexpr std::size_t kPairs = 16;  // 2^16 names, more than 16 MB holds
  for (std::uint32_t variant = 0; out.size() + 16 * kPairs + 16 < bytes; ++variant) {
    if (!out.empty()) out += ',';
    const std::size_t start = out.size();
    out.append(16 * kPairs, 'n');
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
      if ((variant >> pair & 1) == 0) continue;
      for (std::size_t at : {7, 11, 15}) out[start + 16 * pair + at] = static_cast<char>(0xEE);  // 'n' ^ 0x80
    }
  }
  out += "{color:red}";
}

// `count` written in the digits 0x80-0xFF, one byte each: a name no ASCII byte is part of.
void appendHighByteName(std::string& out, std::size_t count) {
  do {
    out += static_cast<char>(0x80 + count % 0x80);
    count /= 0x80;
  } while (count != 0);
}

std::string utf16(std::u16string_view units, bool bigEndian) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Rules with a lone surrogate in each selector and value, an odd number of units in all.
Generator wideSheet(bool bigEndian) {
  return [bigEndian](std::size_t bytes, std::string& out) {
    out += utf16(u"\uFEFF", bigEndian);
    std::u16string rule;
    for (std::size_t i = 0; out.size() + 64 < bytes; ++i) {
      rule.clear();
      rule.push_back(u's');
      for (char c : std::to_string(i)) rule.push_back(static_cast<char16_t>(c));
      rule.push_back(static_cast<char16_t>(0xD800 + i % 0x400));  // a high surrogate, nothing after it
      for (char c : std::string_view("{color:red;font-family:a")) rule.push_back(static_cast<char16_t>(c));
      rule.push_back(static_cast<char16_t>(0xDC00 + i % 0x400));  // a low surrogate, nothing before it
      rule.push_back(u'}');
      rule.push_back(u'\n');
      out += utf16(rule, bigEndian);
    }
    if ((out.size() / 2) % 2 == 0) out += utf16(u" ", bigEndian);  // an odd number of units
    out += utf16(std::u16string_view(u"\0", 1), bigEndian);
  };
}

constexpr const char* kShorthandBlock =
    "{border:1pt solid red;margin:1pt 2pt;padding:1pt 2pt 3pt;"
    "font:bold italic 12pt/14pt Arial,serif;border-color:red blue;"
    "text-decoration:underline overline}\n";

std::vector<Shape> shapes() {
  std::vector<Shape> all;
  all.push_back({"long padding, many selectors", longValueManySelectors("padding", "", "1pt ")});
  all.push_back({"long border-color, many selectors", longValueManySelectors("border-color", "", "red ")});
  all.push_back({"long border-width, many selectors", longValueManySelectors("border-width", "", "thin ")});
  all.push_back(
      {"long text-decoration, many selectors", longValueManySelectors("text-decoration", "", "underline ")});
  all.push_back({"one group of distinct selectors", [](std::size_t bytes, std::string& out) {
                   for (std::size_t i = 0; out.size() + 16 < bytes; ++i) {
                     out += i == 0 ? "s" : ",s";
                     out += std::to_string(i);
                   }
                   out += "{color:red}";
                 }});
  all.push_back({"one group of identical selectors", [](std::size_t bytes, std::string& out) {
                   out += 'p';
                   repeat(out, ",p", bytes - 12);
                   out += "{color:red}";
                 }});
  all.push_back({"one rule of many declarations", [](std::size_t bytes, std::string& out) {
                   out += "p{";
                   repeat(out, "color:red;margin-left:1pt;font-size:12pt;", bytes - 3);
                   out += '}';
                 }});
  all.push_back({"shorthand-heavy rules", [](std::size_t bytes, std::string& out) {
                   repeat(out, std::string("p") + kShorthandBlock, bytes);
                 }});
  // The same blocks for two selectors in turn, so that no rule follows one of the same
  // selectors: every rule keeps its declarations.
  all.push_back({"shorthand-heavy, two selectors in turn", [](std::size_t bytes, std::string& out) {
                   repeat(out, std::string("p") + kShorthandBlock + "q" + kShorthandBlock, bytes);
                 }});
  all.push_back({"one selector of the whole size", [](std::size_t bytes, std::string& out) {
                   out.append(bytes - 12, 'a');
                   out += "{color:red}";
                 }});
  all.push_back({"one value of the whole size", [](std::size_t bytes, std::string& out) {
                   out += "p{font-family:";
                   out.append(bytes - out.size() - 1, 'a');
                   out += '}';
                 }});
  all.push_back({"unclosed string", [](std::size_t bytes, std::string& out) {
                   out += "p{color:red}q{content:\"";
                   repeat(out, "text ", bytes - out.size());
                 }});
  all.push_back({"unclosed comment", [](std::size_t bytes, std::string& out) {
                   out += "p{color:red}/*";
                   repeat(out, "text ", bytes - out.size());
                 }});
  all.push_back({"deep brace nesting", [](std::size_t bytes, std::string& out) {
                   out += "p{color:red}";
                   out.append(bytes - out.size(), '{');
                 }});
  all.push_back({"deep bracket nesting", [](std::size_t bytes, std::string& out) {
                   out += "p{color:red}q{a:";
                   out.append(bytes - out.size(), '[');
                 }});
  all.push_back({"deep parenthesis nesting", [](std::size_t bytes, std::string& out) {
                   out += "p{color:red}q{a:";
                   out.append(bytes - out.size(), '(');
                 }});
  all.push_back({"NUL bytes half way", [](std::size_t bytes, std::string& out) {
                   // The text ends at the first NUL; the rules behind it are never read.
                   repeat(out, "p{color:red}\n", bytes / 2);
                   out += '\0';
                   repeat(out, "q{color:red}\n", bytes - out.size());
                 }});
  all.push_back({"UTF-16 LE, lone surrogates, odd units", wideSheet(false)});
  all.push_back({"UTF-16 BE, lone surrogates, odd units", wideSheet(true)});
  all.push_back({"colliding names (former hash)", collidingNames});
  all.push_back({"names of one fast hash, any seed", namesOfOneFastHash});
  all.push_back({"one group of high-byte names", [](std::size_t bytes, std::string& out) {
                   for (std::size_t i = 0; out.size() + 16 < bytes; ++i) {
                     if (i != 0) out += ',';
                     appendHighByteName(out, i);
                   }
                   out += "{color:red}";
                 }});
  all.push_back({"rules of high-byte names", [](std::size_t bytes, std::string& out) {
                   for (std::size_t i = 0; out.size() + 24 < bytes; ++i) {
                     appendHighByteName(out, i);
                     out += "{color:red}\n";
                   }
                 }});
  // Every property with a long value of each form, read by many selectors.
  for (const char* property : kPropertyNames) {
    for (const ValueForm& form : kValueForms) {
      all.push_back({std::string(property) + ": long " + form.name,
                     longValueManySelectors(property, form.head, form.piece, form.tail)});
    }
  }
  return all;
}

// In the child: make the text, then import it once. Every run is a first run of its
// process, at every size alike: a later run in the same process would find its heap
// already mapped at the small sizes but not at the large ones, where blocks are mappings
// of their own, and the ratio would compare unlike things.
Measure runCase(const Shape& shape, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  shape.generate(bytes, text);
  text.push_back('\0');
  text.push_back('\0');  // a UTF-16 text ends with a whole zero unit either way
  Measure m;
  m.inputBytes = text.size() - 2;
  const std::size_t before = hostile::startPeak();
  HGLOBAL document = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = hostile::threadSeconds();
  m.code = QZ_Import(nullptr, nullptr, text.data(), &document, nullptr, nullptr);
  m.seconds = hostile::threadSeconds() - cpuStart;
  m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t peak = hostile::peakResidentBytes();
  m.peakBytes = peak > before ? peak - before : 0;
  m.outputBytes = m.code == FILTER_OK ? GlobalSize(document) : 0;
  if (m.code == FILTER_OK) GlobalFree(document);
  m.finished = true;
  return m;
}

// One run of shape number `index` in a child process; stopped after `limit` seconds.
Measure measureOnce(const Shape& shape, std::size_t index, std::size_t bytes, double limit) {
  Measure m = hostile::measureInChild([&] { return runCase(shape, bytes); },
                                      {"--child", std::to_string(index), std::to_string(bytes)}, limit);
  if (!m.finished) m.inputBytes = bytes;
  return m;
}

// Up to `runs` runs, each in a process of its own, while they are quick: the best times
// (the machine may be busy with other work) and the largest peak.
Measure measure(const Shape& shape, std::size_t index, std::size_t bytes, double limit, int runs) {
  Measure best = measureOnce(shape, index, bytes, limit);
  double spent = best.wallSeconds;
  for (int run = 1; run < runs && best.finished && spent < 4.0; ++run) {
    const Measure m = measureOnce(shape, index, bytes, limit);
    if (!m.finished) break;
    best.seconds = std::min(best.seconds, m.seconds);
    best.wallSeconds = std::min(best.wallSeconds, m.wallSeconds);
    best.peakBytes = std::max(best.peakBytes, m.peakBytes);
    spent += m.wallSeconds;
  }
  return best;
}

std::string megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / kMiB);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Shape> all = shapes();
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
    // A run started by measureInChild where the system does not fork.
    const std::size_t index = std::strtoull(argv[2], nullptr, 10),
                      bytes = std::strtoull(argv[3], nullptr, 10);
    if (index >= all.size()) return 2;
    return hostile::runChild([&] { return runCase(all[index], bytes); });
  }
  std::string only;
  double limit = 120;
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      limit = std::strtod(argv[++i], nullptr);
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      only = argv[i];
    }
  }
  std::printf("%-40s %4s %9s %9s %9s %9s %4s  %s\n", "shape", "MiB", "cpu s", "wall s", "peak MiB", "out MiB",
              "code", "peak / (in + out)");
  std::vector<std::string> summary;
  for (std::size_t index = 0; index < all.size(); ++index) {
    const Shape& shape = all[index];
    if (!only.empty() && shape.name.find(only) == std::string::npos) continue;
    std::vector<Measure> rows;
    double worstMemory = 0;
    for (std::size_t bytes : kSizes) {
      const Measure m = measure(shape, index, bytes, limit, runs);
      rows.push_back(m);
      if (!m.finished) {
        // A larger text of the same shape would only take longer.
        std::printf("%-40s %4zu %9s\n", shape.name.c_str(), bytes / kMiB,
                    ("> " + std::to_string(int(limit))).c_str());
        break;
      }
      const double memory =
          static_cast<double>(m.peakBytes) / static_cast<double>(m.inputBytes + m.outputBytes);
      worstMemory = std::max(worstMemory, memory);
      std::printf("%-40s %4zu %9.4f %9.4f %9s %9s %4d  %.2f\n", shape.name.c_str(), bytes / kMiB, m.seconds,
                  m.wallSeconds, megabytes(m.peakBytes).c_str(), megabytes(m.outputBytes).c_str(), m.code,
                  memory);
    }
    char line[200];
    if (rows.front().finished && rows.back().finished) {
      const bool fine = hostile::threadSecondsAreFine();
      const auto secondsOf = [fine](const Measure& m) { return fine ? m.seconds : m.wallSeconds; };
      const double timeRatio = secondsOf(rows.back()) / std::max(secondsOf(rows.front()), 1e-9);
      std::snprintf(line, sizeof line, "%-40s %s time 16/1 MiB %6.1fx %-4s  peak <= %.2f x (in + out) %s",
                    shape.name.c_str(), fine ? "cpu" : "wall", timeRatio, timeRatio <= 17 ? "ok" : "MISS",
                    worstMemory, worstMemory <= 4 ? "ok" : "MISS");
    } else {
      std::snprintf(line, sizeof line, "%-40s did not finish within %.0f s: MISS", shape.name.c_str(), limit);
    }
    summary.push_back(line);
  }
  std::printf(
      "\nGoals: at most 17 times the time for 16 times the input; peak at most 4 times input + output\n");
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  return 0;
}
