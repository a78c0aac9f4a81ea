// The classes of a round trip's declarations and the causes of its losses.
//
// A declaration is first split as the author meant it (a box shorthand over its four
// sides, the other shorthands as the filter's reader expands them), each part checked with
// the reader's own expansion. Parts the reader keeps are the style's merged values, the last
// of each property winning, as in the import. Each part is then compared with the exported
// rule; a part that did not come back gets its cause from the vocabulary, the reader's
// checks and, where only the conversion can tell, from converting it alone (or its style
// with another display) through the library.
#include "declaration_classes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "css/shorthand.h"
#include "css/values.h"
#include "model/colour.h"
#include "model/length.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter::tool {
namespace {

struct Stored {
  PropertyId id;
  std::string value;
  ValueId keyword;
};

class CollectingSink final : public DeclarationSink {
 public:
  std::vector<Stored> stored;
  void add(PropertyId id, std::string_view value, ValueId keyword) override {
    stored.push_back({id, std::string(value), keyword});
  }
};

// What the filter's reader keeps of one declaration, in the order it keeps it.
std::vector<Stored> readerKeeps(std::string_view name, std::string_view value) {
  CollectingSink sink;
  expandDeclaration(sink, name, value);
  return std::move(sink.stored);
}

std::vector<Stored> readerKeepsSide(PropertyId id, std::string_view word) {
  CollectingSink sink;
  addDeclaration(sink, id, word);
  return std::move(sink.stored);
}

bool isBoxShorthand(PropertyId id) {
  return id == property::kMargin || id == property::kPadding || id == property::kBorderWidth ||
         id == property::kBorderStyle || id == property::kBorderColor;
}

const BoxSideFamily& familyOf(PropertyId id) {
  switch (id) {
    case property::kMargin:
      return kMarginSides;
    case property::kPadding:
      return kPaddingSides;
    case property::kBorderWidth:
      return kBorderWidthSides;
    case property::kBorderStyle:
      return kBorderStyleSides;
    default:
      return kBorderColorSides;
  }
}

// One property of a written declaration, as the author meant it.
struct Part {
  std::size_t owner;     // the written declaration, an index into the style's entries
  std::string property;  // lower case
  PropertyId id;
  std::string value;  // as written
  bool accepted;      // the reader keeps it
  ValueId keyword;    // the keyword the kept value spells exactly
};

std::vector<Part> partsOf(std::size_t owner, const WrittenDeclaration& declaration) {
  std::vector<Part> parts;
  const PropertyId id = propertyIdOf(declaration.property);
  if (isBoxShorthand(id)) {
    std::vector<std::string_view> words;
    forEachWord(declaration.value, [&](std::string_view word) { words.push_back(word); });
    const BoxSideFamily& family = familyOf(id);
    // top, right, bottom, left from one to four words
    static constexpr std::size_t kSideWord[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (std::size_t side = 0; side < 4; ++side) {
      const std::string name(propertyNameOf(family[side]));
      if (words.empty() || words.size() > 4) {
        parts.push_back({owner, name, family[side], declaration.value, false, 0});
        continue;
      }
      const std::string_view word = words[kSideWord[words.size() - 1][side]];
      const std::vector<Stored> kept = readerKeepsSide(family[side], word);
      parts.push_back({owner, name, family[side], std::string(word), !kept.empty(),
                       kept.empty() ? 0 : kept.front().keyword});
    }
    return parts;
  }
  const std::vector<Stored> kept = readerKeeps(declaration.property, declaration.value);
  if (id >= property::kFirstShorthand && !kept.empty()) {
    for (const Stored& s : kept) {
      std::string value = s.value;
      // The reader keeps the first family of "font"; the author wrote the list after it.
      if (s.id == property::kFontFamily && !value.empty())
        if (const std::size_t at = declaration.value.find(value); at != std::string::npos)
          value = declaration.value.substr(at);
      parts.push_back({owner, std::string(propertyNameOf(s.id)), s.id, value, true, s.keyword});
    }
    // Words of a border, list style or background that the reader dropped are lost parts
    // of their own, named after the shorthand.
    if (id != property::kFont) {
      forEachWord(declaration.value, [&](std::string_view word) {
        if (word.empty()) return;
        const std::string w = comparable(word);
        for (const Stored& s : kept)
          if (comparable(s.value) == w) return;
        parts.push_back({owner, declaration.property, id, std::string(word), false, 0});
      });
    }
    return parts;
  }
  parts.push_back({owner, declaration.property, id, declaration.value, !kept.empty(),
                   kept.empty() ? 0 : kept.front().keyword});
  return parts;
}

std::string bodyOf(std::string_view property, std::string_view value) {
  return std::string(property) + ": " + std::string(value);
}

// Conversions of small rules through the library, many rules to a call.
class Prober {
 public:
  explicit Prober(const RoundTrip& roundTrip) : roundTrip_(roundTrip) {}

  void want(const std::string& body) {
    if (results_.count(body) != 0 || wanted_.count(body) != 0) return;
    wanted_.insert(body);
  }

  void run() {
    std::vector<std::string> pending(wanted_.begin(), wanted_.end());
    wanted_.clear();
    // A style table counts its records in 16 bits.
    constexpr std::size_t kPerCall = 20000;
    for (std::size_t first = 0; first < pending.size(); first += kPerCall) {
      const std::size_t last = std::min(pending.size(), first + kPerCall);
      std::string text;
      for (std::size_t i = first; i < last; ++i) {
        results_[pending[i]];  // no rule back unless the output says otherwise
        // A body that could end its rule early, or open a comment over the rules after it,
        // is not converted.
        const std::string& body = pending[i];
        if (body.find_first_of("{}", 0) != std::string::npos || body.find('\0') != std::string::npos ||
            body.find("/*") != std::string::npos)
          continue;
        text += "q" + std::to_string(i) + " { " + body + " }\n";
      }
      if (text.empty()) continue;
      const std::string output = roundTrip_(text);
      for (const WrittenStyle& style : stylesOf(readWrittenSheet(output))) {
        std::size_t index = 0;
        const char* begin = style.selector.data() + 1;
        const char* end = style.selector.data() + style.selector.size();
        if (style.selector.size() < 2 || style.selector[0] != 'q') continue;
        const auto [next, error] = std::from_chars(begin, end, index);
        if (error != std::errc() || next != end || index < first || index >= last) continue;
        std::vector<WrittenDeclaration>& result = results_[pending[index]];
        for (const WrittenStyle::Entry& entry : style.entries) result.push_back(entry.declaration);
      }
    }
  }

  // What came back for `body`; empty when no rule did or it was never run.
  const std::vector<WrittenDeclaration>& result(const std::string& body) const {
    static const std::vector<WrittenDeclaration> kNone;
    const auto found = results_.find(body);
    return found == results_.end() ? kNone : found->second;
  }

 private:
  const RoundTrip& roundTrip_;
  std::set<std::string> wanted_;
  std::map<std::string, std::vector<WrittenDeclaration>> results_;
};

const WrittenDeclaration* findProperty(const std::vector<WrittenDeclaration>& list,
                                       std::string_view property) {
  const WrittenDeclaration* found = nullptr;
  for (const WrittenDeclaration& d : list)
    if (d.property == property) found = &d;
  return found;
}

bool sameDeclaration(const WrittenDeclaration& a, const WrittenDeclaration& b) {
  return a.property == b.property && comparable(a.value) == comparable(b.value);
}

bool contains(const std::vector<WrittenDeclaration>& list, const WrittenDeclaration& d) {
  return std::any_of(list.begin(), list.end(),
                     [&](const WrittenDeclaration& e) { return sameDeclaration(e, d); });
}

// The form of a value the filter does not take, as a user would rewrite it.
struct Form {
  std::string key;     // "unit rem", "function var()", "keyword"
  std::string detail;  // the keyword itself, when the key does not name it
};

Form formOfWord(std::string_view word) {
  const std::string text = lowered(word);
  if (const std::size_t paren = text.find('('); paren != std::string::npos) {
    std::size_t start = paren;
    while (start > 0 && (isLetter(text[start - 1]) || text[start - 1] == '-')) --start;
    const std::string name = text.substr(start, paren - start);
    static const std::set<std::string, std::less<>> kColourFunctions = {
        "rgba", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "color"};
    if (kColourFunctions.count(name) != 0) return {"colour form " + name + "()", ""};
    return {"function " + name + "()", ""};
  }
  if (text == "transparent" || text == "currentcolor") return {"colour form " + text, ""};
  if (!text.empty() && text[0] == '#')
    return {"colour form #" + std::to_string(text.size() - 1) + " digits", ""};
  std::size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const std::size_t digits = i;
  while (i < text.size() && isNumericChar(text[i])) ++i;
  if (i > digits) {
    if (i == text.size()) return {"number without unit", ""};
    return {"unit " + text.substr(i), ""};
  }
  return {"keyword", std::string(word)};
}

Form formOf(std::string_view value) {
  const std::string text = lowered(value);
  if (text.find("!important") != std::string::npos || text.find("! important") != std::string::npos)
    return {"!important", ""};
  Form first;
  bool any = false;
  std::size_t at = 0;
  while (at < value.size()) {
    std::size_t end = at;
    int depth = 0;
    while (end < value.size() && (depth > 0 || (value[end] != ' ' && value[end] != ','))) {
      if (value[end] == '(') ++depth;
      if (value[end] == ')' && depth > 0) --depth;
      ++end;
    }
    if (end > at) {
      Form form = formOfWord(value.substr(at, end - at));
      if (form.key != "keyword") return form;
      if (!any) first = form, any = true;
    }
    at = end + 1;
  }
  return any ? first : Form{"keyword", std::string(value)};
}

std::string firstFamily(std::string_view value) {
  const std::size_t comma = value.find(',');
  return comparable(std::string(collapsed(value.substr(0, comma))));
}

int weightOf(std::string_view value) {
  const std::string text = lowered(value);
  if (text == "normal") return 400;
  if (text == "bold") return 700;
  int weight = 0;
  const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), weight);
  return error == std::errc() && next == text.data() + text.size() ? weight : 0;
}

std::set<std::string> wordsOf(std::string_view value) {
  std::set<std::string> words;
  forEachWord(lowered(value), [&](std::string_view w) {
    if (!w.empty()) words.emplace(w);
  });
  return words;
}

// Thousandths of a twip of a length, a zero of any unit included; false for anything else.
// The filter's own conversion, given the number a thousand times over, keeps the fraction of
// a twip that its whole twips would cut, so that a value the host rounds is told from one
// it keeps.
constexpr std::int64_t kScale = 1000;

bool twipsOf(std::string_view text, std::int64_t& twips, LengthUnit& unit) {
  const LengthValue length = parseLength(text);
  unit = length.unit;
  if (length.unit == LengthUnit::Keyword) {
    twips = std::int64_t{lengthToTwips(length.number, length.unit)} * kScale;
    return true;
  }
  if ((length.unit == LengthUnit::Em || length.unit == LengthUnit::Percent) && length.number == 0) {
    twips = 0;
    return true;
  }
  if (isAbsoluteUnit(length.unit)) {
    twips = lengthToTwips(length.number * kScale, length.unit);
    // Past 32 bits the conversion saturates: whole twips then.
    if (twips == INT32_MAX || twips == INT32_MIN)
      twips = std::int64_t{lengthToTwips(length.number, length.unit)} * kScale;
    return true;
  }
  if (length.unit == LengthUnit::Unknown && comparable(text).find_first_not_of("0.-+") == std::string::npos &&
      !text.empty()) {
    twips = 0;
    return true;
  }
  return false;
}

// The 0x00BBGGRR value of a colour as a browser reads it: rgb() with numbers or percentages,
// each rounded and held to 0 to 255, for the rest (names, #rgb, #rrggbb) the filter's own
// reading, which agrees with a browser's; kNotAColour for anything else.
std::uint32_t cssColour(std::string_view text) {
  const std::string value = comparable(text);
  if (!value.starts_with("rgb(") || value.back() != ')') return parseColour(text);
  std::uint32_t colour = 0;
  std::size_t at = 4;
  for (int channel = 0; channel < 3; ++channel) {
    while (at < value.size() && value[at] == ' ') ++at;
    double number = 0;
    const auto [next, error] = std::from_chars(value.data() + at, value.data() + value.size(), number);
    if (error != std::errc()) return kNotAColour;
    at = static_cast<std::size_t>(next - value.data());
    if (at < value.size() && value[at] == '%') number = number * 255 / 100, ++at;
    number = std::clamp(number, 0.0, 255.0);
    colour |= static_cast<std::uint32_t>(number + 0.5) << (8 * channel);
    while (at < value.size() && value[at] == ' ') ++at;
    if (at < value.size() && value[at] == (channel < 2 ? ',' : ')'))
      ++at;
    else
      return kNotAColour;
  }
  return at == value.size() ? colour : kNotAColour;
}

struct Comparison {
  Verdict verdict;
  std::string cause;
};

// A value that came back for the same property, compared with the one written.
Comparison compareValues(const std::string& property, const std::string& written, const std::string& back) {
  if (property == "font-family") {
    const std::string first = firstFamily(written);
    // The export quotes every face: an unquoted keyword or function becomes a face's name.
    const std::string bare = collapsed(std::string_view(written).substr(0, written.find(',')));
    if (!bare.empty() && bare.front() != '"' && bare.front() != '\'' &&
        (bare.find('(') != std::string::npos || first == "inherit" || first == "initial" ||
         first == "unset" || first == "revert"))
      return {Verdict::Changed, "a keyword or function taken for a face name"};
  }
  if (comparable(written) == comparable(back)) return {Verdict::Kept, ""};
  if (property == "font-family") {
    const std::string first = firstFamily(written);
    if (first == comparable(back))
      return written.find(',') != std::string::npos
                 ? Comparison{Verdict::Changed, "family list cut to its first face"}
                 : Comparison{Verdict::Respelled, ""};
    // CSS's generic families, which the host holds as faces of its own.
    static const std::set<std::string, std::less<>> kGeneric = {"serif", "sans-serif", "cursive", "fantasy",
                                                                "monospace"};
    return {Verdict::Changed,
            kGeneric.count(first) != 0 ? "generic family replaced by a face" : "face name changed"};
  }
  if (property == "font-weight") {
    const int a = weightOf(written), b = weightOf(back);
    if (a != 0 && a == b) return {Verdict::Respelled, ""};
    // Beside text of normal weight, as a style that is based on none.
    if (lowered(written) == "bolder" && b == 700) return {Verdict::Respelled, ""};
    return {Verdict::Changed, a != 0 ? "font weight rounded" : "relative font weight made absolute"};
  }
  if (property == "text-decoration") {
    // Where nothing cascades, !important marks nothing.
    std::set<std::string> words = wordsOf(written);
    words.erase("!important");
    if (words == wordsOf(back)) return {Verdict::Respelled, ""};
  }
  const std::uint32_t colourA = cssColour(written), colourB = parseColour(back);
  if (colourA != kNotAColour && colourB != kNotAColour)
    return colourA == colourB ? Comparison{Verdict::Respelled, ""}
                              : Comparison{Verdict::Changed, "colour changed"};
  std::int64_t a = 0, b = 0;
  LengthUnit unitA, unitB;
  const bool lengthA = twipsOf(written, a, unitA), lengthB = twipsOf(back, b, unitB);
  if (lengthA && lengthB) {
    if (a == b) return {Verdict::Respelled, ""};
    // Within a pixel (15 twips): the host's whole twips or the export's whole pixels.
    return {Verdict::Changed, std::abs(a - b) <= 15 * kScale ? "length rounded" : "length changed"};
  }
  if (lengthB || unitB == LengthUnit::Percent) {
    const LengthValue from = parseLength(written);
    // For sizes and line heights an em is a hundred per cent.
    if ((property == "font-size" || property == "line-height") && unitB == LengthUnit::Percent &&
        (from.unit == LengthUnit::Em || from.unit == LengthUnit::Percent)) {
      const double percent = from.unit == LengthUnit::Em ? from.number * 100 : from.number;
      if (percent == parseLength(back).number) return {Verdict::Respelled, ""};
      return {Verdict::Changed, "unit converted, rounded"};
    }
    if (from.unit == LengthUnit::Em || from.unit == LengthUnit::Percent)
      return {Verdict::Changed, "unit converted"};
  }
  return {Verdict::Changed, "value changed"};
}

bool isTextAfterBlock(const std::string& refused, const std::string& name) {
  return refused.size() > name.size() && refused[0] == '}' &&
         refused.compare(refused.size() - name.size(), name.size(), name) == 0;
}

// The exported selector for a written one: blanks become underscores, or, where the
// filter's reader kept the selector whole, go.
std::string exportedSpelling(const std::string& selector, bool joined) {
  std::string name;
  for (char c : selector)
    if (c != ' ')
      name += c;
    else if (!joined)
      name += '_';
  return name;
}

constexpr const char* kNothingLeft = "style not exported: nothing of it left";

class Classifier {
 public:
  Classifier(std::string_view input, std::string_view output, const std::vector<std::string>& refused,
             const RoundTrip& roundTrip)
      : prober_(roundTrip), refused_(refused) {
    const WrittenSheet sheet = readWrittenSheet(input);
    rules_ = sheet.rules;
    findings_.atRuleBlocks = sheet.atRuleBlocks;
    written_ = stylesOf(sheet);
    for (const WrittenStyle& style : stylesOf(readWrittenSheet(output))) {
      std::vector<WrittenDeclaration> declarations;
      for (const WrittenStyle::Entry& entry : style.entries) declarations.push_back(entry.declaration);
      exported_.emplace(style.selector, std::move(declarations));
    }
  }

  ConversionFindings run() {
    prepare();
    probeSingles();
    probeContexts();
    for (std::size_t i = 0; i < written_.size(); ++i) findings_.styles.push_back(finish(i));
    return std::move(findings_);
  }

 private:
  struct StyleState {
    std::vector<Part> parts;
    std::map<std::string, std::size_t> winner;  // property -> part
    const std::vector<WrittenDeclaration>* back = nullptr;
    std::string backName;
    bool character = false;
    std::string contextBody;  // the style's kept values with display: block
  };

  void prepare() {
    states_.resize(written_.size());
    for (std::size_t i = 0; i < written_.size(); ++i) {
      StyleState& state = states_[i];
      const WrittenStyle& style = written_[i];
      for (std::size_t e = 0; e < style.entries.size(); ++e)
        for (Part& part : partsOf(e, style.entries[e].declaration)) state.parts.push_back(std::move(part));
      for (std::size_t p = 0; p < state.parts.size(); ++p) {
        const Part& part = state.parts[p];
        const auto found = state.winner.find(part.property);
        if (found == state.winner.end() || part.accepted || !state.parts[found->second].accepted)
          state.winner[part.property] = p;
      }
      for (bool joined : {false, true}) {
        const auto found = exported_.find(exportedSpelling(style.selector, joined));
        if (found != exported_.end() && state.back == nullptr) {
          state.back = &found->second;
          state.backName = found->first;
        }
      }
      for (const auto& [property, p] : state.winner) {
        const Part& part = state.parts[p];
        if (!part.accepted) continue;
        // A property that carried a value of the sheet across is one the export writes.
        if (const WrittenDeclaration* back = state.back ? findProperty(*state.back, property) : nullptr;
            back != nullptr && compareValues(property, part.value, back->value).verdict != Verdict::Changed)
          writtenBack_.insert(property);
        if (part.id == property::kDisplay) {
          state.character = part.keyword == value::kInline;
          continue;
        }
        state.contextBody += bodyOf(part.property, part.value) + "; ";
      }
      state.contextBody += "display: block";
    }
  }

  // Each kept value alone, with the variants that tell a sign or a unit from the rest; each
  // property of the vocabulary with every keyword, a length, a colour and numbers, to learn
  // which properties the export ever writes.
  void probeSingles() {
    prober_.want(kBaseline);
    for (const StyleState& state : states_)
      for (const auto& [property, p] : state.winner) {
        const Part& part = state.parts[p];
        if (!part.accepted) continue;
        prober_.want(bodyOf(part.property, part.value));
        if (part.id == property::kDisplay) prober_.want(withColour(part));
        if (!part.value.empty() && part.value[0] == '-')
          prober_.want(bodyOf(part.property, part.value.substr(1)));
        if (const LengthValue length = parseLength(part.value);
            length.unit == LengthUnit::Em || length.unit == LengthUnit::Percent)
          prober_.want(bodyOf(part.property, numberText(std::abs(length.number)) + "pt"));
      }
    static const char* const kOtherValues[] = {"12pt", "50%", "2em", "#102030", "rgb(1,2,3)", "3", "1.5"};
    for (PropertyId id = 1; id <= property::kLast; ++id) {
      const std::string name(propertyNameOf(id));
      std::vector<std::string> values(std::begin(kOtherValues), std::end(kOtherValues));
      for (std::string_view keyword : kKeywordTexts) values.emplace_back(keyword);
      for (const std::string& v : values) {
        if (readerKeeps(name, v).empty()) continue;
        everAccepted_.insert(name);
        if (id >= property::kFirstShorthand) break;
        vocabularyProbes_.emplace_back(name, bodyOf(name, v));
        prober_.want(bodyOf(name, v));
      }
    }
    prober_.run();
    const std::vector<WrittenDeclaration>& baseline = prober_.result(kBaseline);
    for (const auto& [name, body] : vocabularyProbes_) {
      const std::vector<WrittenDeclaration>& back = prober_.result(body);
      bool differs = back.size() != baseline.size();
      for (const WrittenDeclaration& d : back) differs = differs || !contains(baseline, d);
      if (differs) writtenBack_.insert(name);
    }
  }

  void probeContexts() {
    for (std::size_t i = 0; i < states_.size(); ++i) {
      const StyleState& state = states_[i];
      if (state.back == nullptr || state.character) continue;
      for (const auto& [property, p] : state.winner)
        if (state.parts[p].accepted && findProperty(*state.back, property) == nullptr) {
          prober_.want(state.contextBody);
          break;
        }
    }
    prober_.run();
  }

  static std::string withColour(const Part& part) {
    return bodyOf(part.property, part.value) + "; color: #102030";
  }

  static std::string numberText(double number) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : "0";
  }

  // The declarations a single value gives beyond the host's defaults, its own property aside.
  std::vector<WrittenDeclaration> extrasOf(const std::string& body, const std::string& property) const {
    const std::vector<WrittenDeclaration>& baseline = prober_.result(kBaseline);
    std::vector<WrittenDeclaration> extras;
    for (const WrittenDeclaration& d : prober_.result(body))
      if (d.property != property && !contains(baseline, d)) extras.push_back(d);
    return extras;
  }

  // Whether `property` comes back from `body` with a value other than the host's default.
  bool comesBack(const std::string& body, const std::string& property) const {
    const WrittenDeclaration* back = findProperty(prober_.result(body), property);
    return back != nullptr && !contains(prober_.result(kBaseline), *back);
  }

  void lossCause(const StyleState& state, const Part& part, Finding& finding) const {
    finding.verdict = Verdict::Lost;
    if (part.id == property::kNone || everAccepted_.count(part.property) == 0) {
      finding.cause = "property not held by the host";
      return;
    }
    if (!part.accepted) {
      const Form form = formOf(part.value);
      finding.cause = "value form not accepted: " + form.key;
      finding.detail = form.detail;
      return;
    }
    // A style dropped whole (its name, its display) loses everything for that reason; of
    // one that had nothing left, each part says why it was nothing.
    if (state.back == nullptr) {
      std::tie(finding.cause, finding.detail) = missingCause(state);
      if (finding.cause != kNothingLeft || part.id == property::kDisplay) return;
      finding.detail.clear();
    }
    // The export writes no display: the host holds it as the kind of style.
    if (part.id == property::kDisplay) {
      finding.cause = "held, but never written by the export";
      return;
    }
    const std::string body = bodyOf(part.property, part.value);
    const bool alone = comesBack(body, part.property);
    if (state.character && alone) {
      finding.cause = "held, but not written for a character style";
      return;
    }
    if (!state.character && state.back != nullptr && comesBack(state.contextBody, part.property)) {
      finding.cause = "dropped by table-cell mode";
      return;
    }
    if (alone) {
      finding.cause = "lost beside the style's other declarations";
      return;
    }
    if (const std::vector<WrittenDeclaration> extras = extrasOf(body, part.property); !extras.empty()) {
      finding.verdict = Verdict::Changed;
      finding.cause = "written as another property";
      for (const WrittenDeclaration& d : extras)
        finding.returned += (finding.returned.empty() ? "" : "; ") + d.property + ": " + d.value;
      finding.returnedDeclarations = extras;
      return;
    }
    if (!part.value.empty() && part.value[0] == '-' &&
        comesBack(bodyOf(part.property, part.value.substr(1)), part.property)) {
      finding.cause = "negative length";
      return;
    }
    // A relative length that would come back in points: the unit is the cause, or the sign
    // as well, which the host's "not given" swallows whatever the unit.
    if (const LengthValue length = parseLength(part.value);
        (length.unit == LengthUnit::Em || length.unit == LengthUnit::Percent) &&
        comesBack(bodyOf(part.property, numberText(std::abs(length.number)) + "pt"), part.property)) {
      const std::string unit = length.unit == LengthUnit::Em ? "em" : "%";
      if (length.number < 0) {
        finding.cause = "negative length";
        finding.detail = "in " + unit;
      } else {
        finding.cause = "value form not accepted: unit " + unit;
      }
      return;
    }
    if (writtenBack_.count(part.property) == 0) {
      finding.cause = "held, but never written by the export";
      return;
    }
    // The reader took the value, and the property comes back with others: this value is
    // one the conversion has no field for (text-decoration: none in a paragraph style).
    const Form form = formOf(part.value);
    if (form.key == "keyword") {
      finding.cause = "held, but this value is never written by the export";
      finding.detail = part.value;
      return;
    }
    finding.cause = "value form not accepted: " + form.key;
    finding.detail = form.detail;
  }

  std::pair<std::string, std::string> missingCause(const StyleState& state) const {
    const std::string name = exportedSpelling(written_[&state - states_.data()].selector, false);
    for (const std::string& refused : refused_) {
      if (isTextAfterBlock(refused, name) || isTextAfterBlock(refused, exportedSpelling(name, true)))
        return {"style not exported: its name is read after an at-rule block", "as " + refused};
      if (refused == name || refused == exportedSpelling(name, true))
        return {"style not exported: its name cannot be written as a selector", ""};
    }
    // A display that leaves a style without a kind (none, the table parts): with a colour,
    // which a style of either kind keeps, it still gives no rule.
    const auto display = state.winner.find("display");
    if (display != state.winner.end() && state.parts[display->second].accepted) {
      const Part& part = state.parts[display->second];
      if (prober_.result(withColour(part)).empty())
        return {"style not exported: left unclassified by its display", part.value};
    }
    return {kNothingLeft, ""};
  }

  Finding classifyPart(const StyleState& state, std::size_t p) {
    const Part& part = state.parts[p];
    Finding finding;
    finding.longhands = {part.property};
    const std::size_t winner = state.winner.at(part.property);
    if (winner != p) {
      if (part.accepted) {
        const Part& won = state.parts[winner];
        const WrittenStyle& style = written_[&state - states_.data()];
        finding.verdict = Verdict::Lost;
        finding.overridden = true;
        finding.cause = "overridden by a later declaration";
        finding.detail = style.selector + " at line " +
                         std::to_string(rules_[style.entries[won.owner].rule].line) + ": " +
                         bodyOf(won.property, won.value);
      } else {
        lossCause(state, part, finding);
      }
      return finding;
    }
    const WrittenDeclaration* back = state.back ? findProperty(*state.back, part.property) : nullptr;
    if (part.id == property::kDisplay && state.back != nullptr && part.accepted &&
        (part.keyword == value::kBlock || part.keyword == value::kInline)) {
      finding.verdict = Verdict::Respelled;
      finding.returned = state.character ? "(a character style)" : "(a paragraph style)";
      return finding;
    }
    if (back != nullptr) {
      finding.returned = bodyOf(back->property, back->value);
      finding.returnedDeclarations = {*back};
      const Comparison comparison = compareValues(part.property, part.value, back->value);
      // A host default in place of a value the filter dropped is a loss, not a change.
      if (comparison.verdict == Verdict::Changed && contains(prober_.result(kBaseline), *back) &&
          !comesBack(bodyOf(part.property, part.value), part.property)) {
        lossCause(state, part, finding);
        finding.returned.clear();
        finding.returnedDeclarations.clear();
        return finding;
      }
      finding.verdict = comparison.verdict;
      finding.cause = comparison.cause;
      return finding;
    }
    lossCause(state, part, finding);
    return finding;
  }

  StyleFindings finish(std::size_t index) {
    const StyleState& state = states_[index];
    const WrittenStyle& style = written_[index];
    StyleFindings out;
    out.selector = style.selector;
    out.returnedName = state.backName;
    out.characterStyle = state.character;
    for (const WrittenStyle::Entry& entry : style.entries) out.written.push_back(entry.declaration);
    if (state.back) out.returned = *state.back;

    std::vector<std::vector<Finding>> perDeclaration(style.entries.size());
    std::set<std::string> matched;  // exported properties that answer a written one
    for (std::size_t p = 0; p < state.parts.size(); ++p) {
      Finding finding = classifyPart(state, p);
      if (finding.verdict != Verdict::Lost && finding.cause != "written as another property")
        matched.insert(state.parts[p].property);
      perDeclaration[state.parts[p].owner].push_back(std::move(finding));
    }
    for (std::size_t e = 0; e < style.entries.size(); ++e)
      out.findings.push_back(combine(style.entries[e].declaration, perDeclaration[e]));

    if (state.back) {
      for (const WrittenDeclaration& d : *state.back) {
        if (matched.count(d.property) != 0) continue;
        Finding added;
        added.declaration = d;
        added.verdict = Verdict::Added;
        added.longhands = {d.property};
        if (contains(prober_.result(kBaseline), d)) {
          added.cause = kHostDefault;
        } else {
          added.cause = "a reading of another declaration";
          for (const auto& [property, p] : state.winner) {
            const Part& part = state.parts[p];
            if (part.accepted && contains(extrasOf(bodyOf(part.property, part.value), part.property), d)) {
              added.detail = bodyOf(part.property, part.value);
              break;
            }
          }
        }
        out.findings.push_back(std::move(added));
      }
    }
    return out;
  }

  // One written declaration's finding from those of its parts.
  static Finding combine(const WrittenDeclaration& declaration, std::vector<Finding>& parts) {
    Finding out;
    out.declaration = declaration;
    bool allKept = true, allSame = true, allLost = true, allOverridden = true;
    const Finding* firstChanged = nullptr;
    const Finding* firstLost = nullptr;
    for (const Finding& part : parts) {
      out.longhands.push_back(part.longhands.front());
      if (part.verdict == Verdict::Kept || part.verdict == Verdict::Respelled)
        out.keptLonghands.push_back(part.longhands.front());
      if (!part.returned.empty()) out.returned += (out.returned.empty() ? "" : "; ") + part.returned;
      out.returnedDeclarations.insert(out.returnedDeclarations.end(), part.returnedDeclarations.begin(),
                                      part.returnedDeclarations.end());
      allKept = allKept && part.verdict == Verdict::Kept;
      allSame = allSame && (part.verdict == Verdict::Kept || part.verdict == Verdict::Respelled);
      allLost = allLost && part.verdict == Verdict::Lost;
      allOverridden = allOverridden && part.overridden;
      if (part.verdict == Verdict::Changed && firstChanged == nullptr) firstChanged = &part;
      if (part.verdict == Verdict::Lost && firstLost == nullptr) firstLost = &part;
    }
    const bool single = parts.size() == 1 && parts.front().longhands.front() == declaration.property;
    if (allKept && single) {
      out.verdict = Verdict::Kept;
    } else if (allSame) {
      out.verdict = Verdict::Respelled;
    } else if (allLost) {
      out.verdict = Verdict::Lost;
      out.cause = firstLost->cause;
      out.detail = firstLost->detail;
      out.overridden = allOverridden;
    } else {
      out.verdict = Verdict::Changed;
      if (firstChanged != nullptr) {
        out.cause = firstChanged->cause;
        out.detail = firstChanged->detail;
      } else {
        out.cause = "partly lost: " + firstLost->cause;
        out.detail =
            firstLost->longhands.front() + (firstLost->detail.empty() ? "" : " (" + firstLost->detail + ")");
      }
    }
    return out;
  }

  static constexpr const char* kBaseline = "display: block";

  Prober prober_;
  const std::vector<std::string>& refused_;
  std::vector<WrittenRule> rules_;
  std::vector<WrittenStyle> written_;
  std::map<std::string, std::vector<WrittenDeclaration>> exported_;
  std::vector<StyleState> states_;
  std::set<std::string> everAccepted_, writtenBack_;
  std::vector<std::pair<std::string, std::string>> vocabularyProbes_;
  ConversionFindings findings_;
};

}  // namespace

std::string_view verdictName(Verdict verdict) {
  constexpr std::string_view kNames[] = {"kept", "kept respelled", "changed", "lost", "added"};
  return kNames[static_cast<int>(verdict)];
}

std::string_view verdictKey(Verdict verdict) {
  return verdict == Verdict::Respelled ? "respelled" : verdictName(verdict);
}

bool isHostDefault(const Finding& finding) {
  return finding.verdict == Verdict::Added && finding.cause == kHostDefault;
}

std::string hostDefaultsOf(const StyleFindings& style) {
  std::string text;
  for (const Finding& finding : style.findings)
    if (isHostDefault(finding))
      text += (text.empty() ? "" : "; ") + finding.declaration.property + ": " + finding.declaration.value;
  return text;
}

ConversionFindings classifyConversion(std::string_view input, std::string_view output,
                                      const std::vector<std::string>& refusedNames,
                                      const RoundTrip& roundTrip) {
  return Classifier(input, output, refusedNames, roundTrip).run();
}

FindingSummary summarise(const ConversionFindings& findings) {
  FindingSummary summary;
  std::map<std::pair<int, std::string>, std::size_t> counts;
  for (const StyleFindings& style : findings.styles) {
    ++summary.styles;
    if (!style.returnedName.empty()) ++summary.stylesBack;
    for (const Finding& finding : style.findings) {
      ++summary.verdicts[static_cast<int>(finding.verdict)];
      if (!finding.cause.empty()) ++counts[{static_cast<int>(finding.verdict), finding.cause}];
    }
  }
  for (const auto& [key, count] : counts)
    summary.causes.push_back({static_cast<Verdict>(key.first), key.second, count});
  std::stable_sort(summary.causes.begin(), summary.causes.end(),
                   [](const FindingCount& a, const FindingCount& b) { return a.count > b.count; });
  return summary;
}

}  // namespace cssfilter::tool
