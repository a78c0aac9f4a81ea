// Hostile sheets: the import of generated texts of 1, 4 and 16 MB of every shape that
// could make it slow or big (long values read by many selectors, huge selector groups,
// huge rules, one huge selector or value, unclosed strings and comments, deep nesting,
// NUL bytes, UTF-16 with odd unit counts and lone surrogates). Per shape and size it
// prints the time (processor time of the importing thread, and elapsed), the peak memory
// the import added to the process and the document's size, then the ratios of 16 MB to
// 1 MB against the goals: at most 17 times the time for 16 times the input, and a peak
// of at most 4 times input plus output.
//
// Each run is a child process of its own, so that one run's heap does not lend memory to
// the next, and a case that runs longer than the time limit is stopped and shown as such.
//
//   hostile [SHAPE-SUBSTRING] [--limit SECONDS]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/cssfilter.h"

extern "C" {
// The shipped library's own global memory functions (libcssfilter.so exports them).
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
}

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSizes[] = {1 * kMiB, 4 * kMiB, 16 * kMiB};

// The text for one size: 8-bit text with its terminator, or UTF-16 with mark and
// terminator. Generators write straight into `out`, which holds about `bytes` bytes.
using Generator = std::function<void(std::size_t bytes, std::string& out)>;

struct Shape {
  const char* name;
  Generator generate;
};

// Repeats `piece` until `out` holds about `bytes` more bytes.
void repeat(std::string& out, std::string_view piece, std::size_t bytes) {
  const std::size_t end = out.size() + bytes;
  while (out.size() + piece.size() <= end) out.append(piece);
}

// One rule: `selectors` distinct selectors sharing a block with one long value of the
// property, half the text each.
Generator longValueManySelectors(std::string property, std::string valuePiece) {
  return [property, valuePiece](std::size_t bytes, std::string& out) {
    std::size_t i = 0;
    while (out.size() < bytes / 2) {
      if (i != 0) out += ',';
      out += 's';
      out += std::to_string(i++);
    }
    out += '{' + property + ':';
    repeat(out, valuePiece, bytes - out.size() - 2);
    out += '}';
  };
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
  all.push_back({"long padding, many selectors", longValueManySelectors("padding", "1pt ")});
  all.push_back({"long border-color, many selectors", longValueManySelectors("border-color", "red ")});
  all.push_back({"long border-width, many selectors", longValueManySelectors("border-width", "thin ")});
  all.push_back(
      {"long text-decoration, many selectors", longValueManySelectors("text-decoration", "underline ")});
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
  return all;
}

std::size_t statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0)
      return std::strtoull(line.c_str() + length + 1, nullptr, 10) * 1024;
  }
  return 0;
}

// The calling thread's processor time, user and system, which other work on a busy
// machine disturbs less than the elapsed time.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Measure {
  double seconds = 0;      // processor time of the importing thread
  double wallSeconds = 0;  // elapsed
  std::size_t inputBytes = 0;
  std::size_t outputBytes = 0;
  std::size_t peakBytes = 0;
  int code = -1;
  bool finished = false;
};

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
  std::ofstream("/proc/self/clear_refs") << "5";  // peak resident size back to the current
  const std::size_t before = statusField("VmRSS:");
  HGLOBAL document = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = threadSeconds();
  m.code = QZ_Import(nullptr, nullptr, text.data(), &document, nullptr, nullptr);
  m.seconds = threadSeconds() - cpuStart;
  m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t peak = statusField("VmHWM:");
  m.peakBytes = peak > before ? peak - before : 0;
  m.outputBytes = m.code == FILTER_OK ? GlobalSize(document) : 0;
  if (m.code == FILTER_OK) GlobalFree(document);
  m.finished = true;
  return m;
}

// Runs the case in a child; stops it after `limit` seconds.
Measure measureOnce(const Shape& shape, std::size_t bytes, double limit) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const Measure m = runCase(shape, bytes);
    const ssize_t wrote = write(pipeEnds[1], &m, sizeof m);
    _exit(wrote == sizeof m ? 0 : 1);
  }
  close(pipeEnds[1]);
  Measure m;
  pollfd wait{pipeEnds[0], POLLIN, 0};
  const int ready = poll(&wait, 1, static_cast<int>(limit * 1000));
  if (ready <= 0 || read(pipeEnds[0], &m, sizeof m) != sizeof m) {
    kill(child, SIGKILL);
    m = Measure{};
    m.inputBytes = bytes;
  }
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return m;
}

// Several runs, each in a process of its own, while they are quick: the best times (the
// machine may be busy with other work) and the largest peak.
Measure measure(const Shape& shape, std::size_t bytes, double limit) {
  Measure best = measureOnce(shape, bytes, limit);
  double spent = best.wallSeconds;
  for (int run = 1; run < 7 && best.finished && spent < 4.0; ++run) {
    const Measure m = measureOnce(shape, bytes, limit);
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
  std::string only;
  double limit = 120;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      limit = std::strtod(argv[++i], nullptr);
    } else {
      only = argv[i];
    }
  }
  std::printf("%-40s %4s %9s %9s %9s %9s %4s  %s\n", "shape", "MiB", "cpu s", "wall s", "peak MiB", "out MiB",
              "code", "peak / (in + out)");
  std::vector<std::string> summary;
  for (const Shape& shape : shapes()) {
    if (!only.empty() && std::string(shape.name).find(only) == std::string::npos) continue;
    std::vector<Measure> rows;
    double worstMemory = 0;
    for (std::size_t bytes : kSizes) {
      const Measure m = measure(shape, bytes, limit);
      rows.push_back(m);
      if (!m.finished) {
        std::printf("%-40s %4zu %9s\n", shape.name, bytes / kMiB,
                    ("> " + std::to_string(int(limit))).c_str());
        continue;
      }
      const double memory =
          static_cast<double>(m.peakBytes) / static_cast<double>(m.inputBytes + m.outputBytes);
      worstMemory = std::max(worstMemory, memory);
      std::printf("%-40s %4zu %9.4f %9.4f %9s %9s %4d  %.2f\n", shape.name, bytes / kMiB, m.seconds,
                  m.wallSeconds, megabytes(m.peakBytes).c_str(), megabytes(m.outputBytes).c_str(), m.code,
                  memory);
    }
    char line[200];
    if (rows.front().finished && rows.back().finished) {
      const double timeRatio = rows.back().seconds / std::max(rows.front().seconds, 1e-9);
      std::snprintf(line, sizeof line, "%-40s cpu time 16/1 MiB %6.1fx %-4s  peak <= %.2f x (in + out) %s",
                    shape.name, timeRatio, timeRatio <= 17 ? "ok" : "MISS", worstMemory,
                    worstMemory <= 4 ? "ok" : "MISS");
    } else {
      std::snprintf(line, sizeof line, "%-40s did not finish within %.0f s: MISS", shape.name, limit);
    }
    summary.push_back(line);
  }
  std::printf(
      "\nGoals: at most 17 times the time for 16 times the input; peak at most 4 times input + output\n");
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  return 0;
}
