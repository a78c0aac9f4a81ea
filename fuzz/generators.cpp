// The input generators. The CSS grammar takes its property, keyword and colour names from
// the vocabulary tables; the documents take their field offsets from the host format's
// layout, so neither spells out what the library already defines.
#include "generators.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "format/layout.h"

namespace cssfilter::fuzz {

// Past the end `at_` still advances, so `used()` counts the zero draws too. A Choices made over a
// source starts with an empty `bytes_`, so each of its draws goes to the source and is appended to
// `drawn_`.
std::uint8_t Choices::nextByte() {
  if (at_ < bytes_.size()) return bytes_[at_++];
  ++at_;
  if (source_ == nullptr) return 0;
  const std::uint8_t byte = source_->next();
  drawn_->push_back(byte);
  return byte;
}

std::uint32_t Choices::below(std::uint32_t n) {
  // A choice with one possible outcome reads no byte at all.
  if (n <= 1) return 0;
  // The width depends on n alone, never on the value drawn, so a changed byte changes one decision
  // without shifting the later ones by itself. For n = 10 the single byte 23 gives 23 % 10 = 3;
  // for n = 500 two bytes are read, low byte first.
  const std::size_t width = n <= 0x100 ? 1 : n <= 0x10000 ? 2 : 4;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(nextByte()) << (8 * i);
  return value % n;
}

// The parent moves on by the full block size however little the part reads, which keeps the
// following blocks at fixed positions. With 20 bytes left, block(512) hands over those 20, and the
// part's later draws are zero. Without a source the part is only a view, so the underlying bytes
// must outlive it.
Choices Choices::block(std::size_t bytes) {
  if (source_ == nullptr) {
    const std::size_t from = std::min(at_, bytes_.size());
    at_ += bytes;
    return Choices(bytes_.subspan(from, std::min(bytes, bytes_.size() - from)));
  }
  // The part gets no source of its own: all its bytes are fetched here, and past them it yields
  // zeros just as it does on replay. Were it to draw from the source later, the recorded order
  // would no longer match the block layout.
  Choices part(std::span<const std::uint8_t>{});
  part.own_.resize(bytes);
  for (std::uint8_t& byte : part.own_) byte = nextByte();
  // The span points into the part's own vector. Moving a Choices keeps it valid, because a moved
  // vector hands over its buffer; a copy would still point into the original, hence the deleted
  // copy constructor.
  part.bytes_ = part.own_;
  return part;
}

namespace {

// ---- CSS text -------------------------------------------------------------------------------

constexpr std::string_view kProperties[] = {
#define PROPERTY(id, Name, text, accepts) text,
#include "vocabulary/properties.def"
#undef PROPERTY
};
constexpr std::string_view kKeywords[] = {
#define KEYWORD(id, Name, text) text,
#include "vocabulary/keywords.def"
#undef KEYWORD
};
// Both macros keep only the name, so ordinary and system colours share one table and are equally
// likely per entry.
constexpr std::string_view kColourNames[] = {
#define COLOUR(name, value) name,
#define SYSTEM_COLOUR(name, index) name,
#include "vocabulary/colours.def"
#undef COLOUR
#undef SYSTEM_COLOUR
};

// Option 0 is what an exhausted block picks, so the plain entry stands first here and in the
// tables below. Several entries differ only in letter case.
constexpr std::string_view kElements[] = {"p",   "h1", "h2",     "div", "span",     "td",      "table",
                                          "li",  "ul", "a",      "em",  "body",     "BODY",    "Body",
                                          "pre", "th", "strong", "img", "[NORMAL]", "[normal]"};
constexpr std::string_view kUnits[] = {"",   "pt", "px", "in", "cm", "mm", "pc",
                                       "em", "ex", "%",  "PT", "Px", "q"};
// Some entries are broken on purpose: a lone quote, a name opened with one quote and closed with
// the other, and an empty quoted name.
constexpr std::string_view kFamilies[] = {"Arial",
                                          "'Times New Roman'",
                                          "\"Courier New\"",
                                          "serif",
                                          "sans-serif",
                                          "monospace",
                                          "cursive",
                                          "fantasy",
                                          "'a\"",
                                          "\"it's\"",
                                          "Georgia, serif",
                                          "'O\\'Brien'",
                                          "\"\"",
                                          "'",
                                          "Tahoma,Verdana"};
constexpr std::string_view kShorthands[] = {"font",         "margin",      "padding",      "border",
                                            "border-top",   "border-left", "border-width", "border-style",
                                            "border-color", "background",  "list-style",   "border-bottom"};
// The keywords that the conversions look for, drawn more often than the whole table would.
constexpr std::string_view kCommonKeywords[] = {
    "block",       "inline",  "none",     "table-cell",  "list-item",   "left",        "right",
    "center",      "justify", "bold",     "normal",      "italic",      "underline",   "line-through",
    "always",      "avoid",   "auto",     "solid",       "double",      "dotted",      "disc",
    "circle",      "square",  "decimal",  "lower-alpha", "upper-roman", "inside",      "outside",
    "pre",         "nowrap",  "absolute", "relative",    "middle",      "top",         "bottom",
    "thin",        "medium",  "thick",    "small",       "x-large",     "serif",       "inherit",
    "transparent", "bolder",  "lighter",  "oblique",     "table",       "inline-table"};
constexpr std::string_view kBlanks[] = {"", " ", "  ", "\t", "\r\n", "\n", "\f", " \n\t "};

// Writes one sheet by recursive descent: each method appends its piece to `out_` and takes its
// decisions from the block behind `c_`. The methods other than `sheet` need `c_` set, and `sheet`
// moves the text out, so an object serves for one sheet.
class CssGrammar {
 public:
  // Each statement draws from a block of its own; the head decides how long the sheet
  // may grow.
  std::string sheet(Choices& head, Choices& statements) {
    // Now and then a long sheet, whose declarations and selectors outgrow the first
    // pieces of memory the reader sets aside for them.
    const bool longSheet = head.oneIn(50);
    // Each block's first draw decides whether the sheet goes on. After the first statement the
    // chance to stop is 8 in 64, or 1 in 1024 for a long sheet. Blocks beyond the input draw zero,
    // which stops in all three cases; the limit of 2500 matters when the bytes keep coming.
    for (std::size_t n = 0; n < 2500; ++n) {
      Choices part = statements.block(kStatementBytes);
      // Zero bytes end the sheet; otherwise it has a first statement nearly always.
      if (n == 0 ? part.below(256) == 0 : longSheet ? part.below(1024) == 0 : part.below(64) < 8) break;
      // `part` lives for one pass of the loop, so the pointer has to be set again for each
      // statement.
      c_ = &part;
      statement();
      blank();
    }
    // The last block is already destroyed here, so the pointer must not survive the loop.
    c_ = nullptr;
    return std::move(out_);
  }

 private:
  void blank() { out_ += c_->pick(kBlanks); }
  void put(std::string_view text) { out_ += text; }
  // A name with its letters' case changed now and then.
  void word(std::string_view text) {
    if (!c_->oneIn(6)) return put(text);
    // Only lower-case letters cost a draw, as the range test comes first. Subtracting 32 turns an
    // ASCII letter into its capital; digits, hyphens and brackets pass unchanged.
    for (const char ch : text)
      out_ += ch >= 'a' && ch <= 'z' && c_->oneIn(2) ? static_cast<char>(ch - 32) : ch;
  }

  void statement() {
    // Rules take six of the ten values, 0 to 4 and 9. Value 0, from an exhausted block, is a rule
    // as well.
    switch (c_->below(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        return rule();
      case 5:
        return atRule();
      case 6:
        return comment();
      case 7:
        // Stray tokens between statements: a lone brace or backslash can change how everything
        // after it is parsed.
        return put(c_->pick({"<!--", "-->", "}", "{", ";", "@", "\\"}));
      case 8:
        return junk();
      default:
        return rule();
    }
  }

  void rule() {
    selectors();
    blank();
    put("{");
    block();
    // Without the closing brace the next statement's text lands inside this rule's block.
    if (!c_->oneIn(12)) put("}");
  }

  void block() {
    // Zero to seven declarations, so an empty block is possible. Between two declarations there is
    // always a semicolon, sometimes doubled to make an empty declaration; after the last one it is
    // present only half the time.
    for (std::uint32_t n = c_->below(8); n > 0; --n) {
      blank();
      declaration();
      if (n > 1 || c_->oneIn(2)) put(c_->oneIn(10) ? ";;" : ";");
    }
    blank();
  }

  void selectors() {
    for (std::uint32_t n = 1 + c_->below(3); n > 0; --n) {
      selector();
      // The doubled comma leaves an empty selector in the middle of the list.
      if (n > 1) put(c_->pick({",", ", ", " ,", ",,"}));
    }
  }

  void selector() {
    const std::uint32_t kind = c_->below(12);
    switch (kind) {
      case 0:
        return word(c_->pick(kElements));
      case 1:  // .class
      case 2:  // element.class
      case 3:  // #id
      case 4:  // element#id
        // Even kinds have an element in front and kinds up to 2 use a dot: 1 gives ".x", 2 "p.x",
        // 3 "#x" and 4 "p#x".
        if (kind % 2 == 0) word(c_->pick(kElements));
        put(kind <= 2 ? "." : "#");
        return name();
      case 5:
        put("*");
        if (c_->oneIn(2)) {
          put(".");
          name();
        }
        return;
      case 6:
        word(c_->pick(kElements));
        put(c_->pick({" ", " > ", "+", " ~ "}));
        // The recursion needs no depth limit: once the block is used up, below(12) returns 0, and
        // case 0 writes a single element.
        return selector();
      case 7:
        word(c_->pick(kElements));
        return put(c_->pick({":hover", "::first-line", ":first-child", "[href]", "[a=\"b\"]"}));
      case 8:
        // Names with CSS escapes, a lone byte above 0x7F, two-byte UTF-8 sequences, and characters
        // such as a space, slash or at sign that a plain class or element name would not hold.
        return put(c_->pick({"\\31 23", "a\\{b", "p\xe9", "\xc3\xa9t\xc3\xa9", "My Heading", "a/b", "x@y"}));
      case 9: {  // a long name, now and then about as long as a record's name can be
        // Usually 1 to 300 characters, and once in about 500 draws 32000 to 33535. The text is one
        // repeated letter, so even the longest name costs only a few bytes of the block.
        const std::uint32_t length = c_->oneIn(500) ? 32000 + c_->below(1536) : 1 + c_->below(300);
        return put(std::string(length, static_cast<char>('a' + c_->below(26))));
      }
      default:
        return name();
    }
  }

  void name() {
    for (std::uint32_t n = 1 + c_->below(10); n > 0; --n) {
      // Values 0 to 25 are letters, 26 to 29 the digits 0 to 3, and 30 to 39 index the ten special
      // characters. So 28 gives '2' and 33 the byte 0xE9. The limit of 40 must stay in step with
      // the length of that string.
      const std::uint32_t k = c_->below(40);
      out_ += k < 26   ? static_cast<char>('a' + k)
              : k < 30 ? static_cast<char>('0' + k - 26)
                       : "-_A\xe9Z\x80\\ \"'"[k - 30];
    }
  }

  void declaration() {
    if (c_->oneIn(8))
      word(c_->pick(kShorthands));
    else if (c_->oneIn(20))
      name();
    else
      word(c_->pick(kProperties));
    // The property name then runs straight into whatever the block writes next.
    if (c_->oneIn(20)) return;  // no colon at all
    blank();
    put(":");
    blank();
    for (std::uint32_t n = 1 + c_->below(4); n > 0; --n) {
      value();
      if (n > 1) put(c_->pick({" ", ", ", ",", " / "}));
    }
    // The last option is a misspelt priority, and the others vary its blanks and letter case.
    if (c_->oneIn(8)) put(c_->pick({" !important", "!important", "! important", " !IMPORTANT", " !imp"}));
    if (c_->oneIn(10)) blank();
  }

  void number() {
    if (c_->oneIn(4)) put(c_->pick({"-", "+"}));
    switch (c_->below(6)) {
      case 0:
        out_ += std::to_string(c_->below(100));
        break;
      case 1:
        out_ += std::to_string(c_->u16());
        break;
      case 2:
        out_ += std::to_string(c_->below(50));
        put(".");
        // The fraction is not padded: draws of 12 and 5 give "12.5", not "12.005".
        out_ += std::to_string(c_->below(1000));
        break;
      case 3:
        put(".");
        out_ += std::to_string(c_->below(100));
        break;
      case 4:
        // Forms the random cases cannot produce: exponents, a trailing dot, leading zeros, a
        // number too large for 32 bits, and 3.4028236e38, which lies just above the largest finite
        // float.
        put(c_->pick({"1e3", "99999999999", "0.0001", "1.", "00012", "3.4028236e38", "-0"}));
        break;
      default:
        out_ += std::to_string(c_->u32());
        break;
    }
  }

  void value() {
    switch (c_->below(12)) {
      case 0:
      case 1:
        number();
        return put(c_->pick(kUnits));
      case 2:
        return word(c_->oneIn(2) ? c_->pick(kKeywords) : c_->pick(kCommonKeywords));
      case 3:
        return word(c_->pick(kColourNames));
      case 4: {
        // Repeating 3 and 6 makes the two valid lengths four draws in six; 1 and 8 digits are the
        // odd ones. An exhausted block gives "#000".
        put("#");
        // Index 22 is the 'g', the one character here that is not a hexadecimal digit, so about
        // one digit in 23 spoils the colour.
        for (std::uint32_t n = c_->pick<std::uint32_t>({3, 6, 3, 6, 1, 8}); n > 0; --n)
          out_ += "0123456789abcdefABCDEFg"[c_->below(23)];
        return;
      }
      case 5: {
        put(c_->pick({"rgb(", "RGB(", "rgb( "}));
        for (int i = 0; i < 3; ++i) {
          number();
          if (c_->oneIn(3)) put("%");
          if (i < 2) put(c_->pick({",", ", ", " "}));
        }
        // The closing parenthesis may be missing, so the function can run on into the rest of the
        // declaration.
        return put(c_->pick({")", "", " )"}));
      }
      case 6:
        return put(c_->pick(kFamilies));
      case 7: {
        const char quote = c_->oneIn(2) ? '"' : '\'';
        out_ += quote;
        name();
        // One string in five stays open, and a quarter of the others close with the wrong quote.
        // The exclusive or swaps the two: 0x22 ^ 0x05 is 0x27, and the reverse.
        if (!c_->oneIn(5)) out_ += c_->oneIn(4) ? static_cast<char>(quote ^ ('"' ^ '\'')) : quote;
        return;
      }
      case 8:
        return put(c_->pick({"inherit", "auto", "none", "url(x.png)", "url('a b')", "attr(x)", "\\41 rial"}));
      case 9:
        return junk();
      default:
        number();
        return put(c_->pick({"pt", "px", "%", "em"}));
    }
  }

  void atRule() {
    switch (c_->below(7)) {
      case 0:
        put("@media ");
        put(c_->pick({"screen", "print", "all and (min-width: 10px)"}));
        put(" {");
        rule();
        // An unclosed media block takes in the statements that follow.
        return put(c_->oneIn(4) ? "" : "}");
      case 1:
        return put(c_->pick({"@import \"a.css\";", "@import url(b.css) screen;", "@charset \"utf-8\";"}));
      case 2:
        put("@font-face {");
        block();
        return put("}");
      case 3:
        put("@page");
        put(c_->pick({"", " :first", " :left"}));
        put(" {");
        block();
        return put("}");
      case 4:
        put("@supports (display: grid) {");
        rule();
        return put("}");
      case 5:
        put("@");
        name();
        return put(c_->pick({";", " x;", " {}", " { p { color: red } }", ""}));
      default:
        put("@namespace svg url(x);");
        return;
    }
  }

  void comment() {
    put("/*");
    if (c_->oneIn(3)) name();
    put(c_->pick({"", "{ p: q }", "*", "/*", "'"}));
    if (!c_->oneIn(10)) put("*/");
  }

  void junk() {
    // Now and then a long sheet, whose declarations and selectors outgrow the first
    // pieces of memory the reader sets aside for them.
    for (std::uint32_t n = c_->oneIn(50) ? 200 + c_->below(2000) : 1 + c_->below(12); n > 0; --n) {
      // A block has 512 bytes, while long junk may ask for 2199. Past the end each draw is zero,
      // which the next line turns into a space, so such junk trails off in blanks.
      const std::uint8_t b = c_->byte();
      // A zero byte ends the text early; rare, so that the rest is usually read.
      out_ += static_cast<char>(b == 0 && !c_->oneIn(8) ? ' ' : b);
    }
  }

  // The block of the statement being written; null outside the loop in `sheet`.
  Choices* c_ = nullptr;
  std::string out_;
};

// The 8-bit text as UTF-16 behind a byte-order mark: each byte as its own unit, and after
// every so many of them a unit beyond Latin-1 (a euro sign, a CJK character, a lone
// surrogate half), all decided by the head.
std::string asUtf16(std::string_view text, bool bigEndian, Choices& head) {
  std::string out;
  const auto unit = [&](std::uint16_t u) {
    const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
    if (bigEndian)
      out += high, out += low;
    else
      out += low, out += high;
  };
  // Zero means no wide units, otherwise the interval is 2 to 101. With an interval of 3 the wide
  // unit follows text bytes 2, 5, 8 and so on, counted from 0; the byte-order mark does not count.
  const std::uint32_t every = head.oneIn(2) ? 2 + head.below(100) : 0;
  const std::uint16_t wide = head.pick<std::uint16_t>({0x20AC, 0x4E2D, 0xD800, 0xDC00, 0x0100});
  unit(0xFEFF);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Going through unsigned char keeps byte 0xE9 as unit 0x00E9; where char is signed, a direct
    // conversion would give 0xFFE9.
    unit(static_cast<unsigned char>(text[i]));
    if (every != 0 && i % every == every - 1) unit(wide);
  }
  // The byte-order mark has been written already, so there is a byte to remove even when the text
  // is empty.
  if (head.oneIn(8)) out.pop_back();  // an odd number of bytes
  return out;
}

// ---- Host documents ------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;
using Header = layout::RecordHeader;

template <typename F>
void write(Bytes& bytes, std::size_t at, typename F::Type value) {
  // `at` is the start of the record and F supplies the field's offset and type. The vector must
  // already cover the field, as nothing grows here. The copy by bytes also works where a field is
  // not aligned.
  std::memcpy(bytes.data() + at + F::offset, &value, sizeof value);  // little-endian hosts only
}

// Appends `more` (resize and copy: GCC 12 warns of an overflow in a vector that grows by insert or resize).
void append(Bytes& bytes, const Bytes& more) {
  const std::size_t at = bytes.size();
  bytes.resize(at + more.size());
  // The test keeps an empty vector's data pointer, which may be null, away from memcpy. `more`
  // must be a different vector from `bytes`, since the resize above would change its size too.
  if (!more.empty()) std::memcpy(bytes.data() + at, more.data(), more.size());
}

void put16(Bytes& bytes, std::uint16_t v) {
  bytes.push_back(static_cast<std::uint8_t>(v)), bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& bytes, std::uint32_t v) {
  // Low half first: 0x12345678 is stored as 78 56 34 12 on any host.
  put16(bytes, static_cast<std::uint16_t>(v)), put16(bytes, static_cast<std::uint16_t>(v >> 16));
}
// Overwrites bytes that exist already, without a range check, so callers have to size the vector
// first.
void set16(Bytes& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<std::uint8_t>(v), bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  set16(bytes, at, static_cast<std::uint16_t>(v)), set16(bytes, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A value near the usual ones, or anything.
std::uint16_t field16(Choices& c, std::initializer_list<std::uint16_t> usual) {
  // One draw in six is any value at all. Otherwise a listed one is taken, and listing a value
  // twice doubles its weight. The list must not be empty, because `below` would still return index
  // 0.
  if (c.oneIn(6)) return c.u16();
  return usual.begin()[c.below(static_cast<std::uint32_t>(usual.size()))];
}
std::uint32_t field32(Choices& c, std::initializer_list<std::uint32_t> usual) {
  if (c.oneIn(6)) return c.u32();
  return usual.begin()[c.below(static_cast<std::uint32_t>(usual.size()))];
}

constexpr std::string_view kFaces[] = {"",
                                       "Arial",
                                       "Times New Roman",
                                       "\"quoted\"",
                                       "'a'",
                                       "\"a'",
                                       "'",
                                       "\"\"",
                                       "a\"b",
                                       "'Arial",
                                       "Courier\"",
                                       "it's <b>\\",
                                       "\"Tab\tbed\"",
                                       "Caf\xe9",
                                       "''''",
                                       "\"0123456789012345678901234567890\"",
                                       "01234567890123456789012345678901"};
constexpr std::u16string_view kNames[] = {u"",       u"p",         u"Heading 1", u"[NORMAL]",   u"[normal]",
                                          u"Body",   u"BODY",      u"Caf\u00e9", u"\u20ac uro", u"\u4e2d",
                                          u"\xd800", u"My  Style", u"Normal",    u"h1",         u"x"};
// Names that cannot be selectors: the export fails with them.
constexpr std::u16string_view kRefusedNames[] = {u"a{b}", u"x#y", u"a/b", u"q@r", u"back\\", u"}"};

// Draws for the flaws of a malformed document; a well-formed one has none.
struct Flaws {
  Choices& c;
  bool malformed;
  // A well-formed document reads no byte here, as the flag is tested first.
  bool oneIn(std::uint32_t n) { return malformed && c.oneIn(n); }
};

// One record: header, name, trailing bytes; its size and name length true unless the
// document is malformed and the draw says otherwise.
Bytes record(Choices& c, bool malformed, std::uint32_t position, std::uint32_t count, bool refusedName) {
  Flaws flaw{c, malformed};
  // The whole header exists, zeroed, before any field is written, so every `write` below stays in
  // range and bytes not written stay zero.
  Bytes r(Header::size, 0);
  write<Header::StyleKind>(r, 0, field16(c, {1, 2, 1, 2, 0, 3}));
  // `position` counts from 1, and this first draw ranges from 0 to count + 1. Half of the switch
  // values below keep it; the other half replace it with a specific odd case.
  std::int16_t parent = static_cast<std::int16_t>(c.below(count + 2));
  switch (c.below(8)) {
    case 0:
      parent = static_cast<std::int16_t>(position);
      break;  // itself
    case 1:
      parent = static_cast<std::int16_t>(count + 1 + c.below(3));
      break;  // past the table
    case 2:
      parent = static_cast<std::int16_t>(-1 - static_cast<int>(c.below(3)));
      break;
    case 3:
      parent = static_cast<std::int16_t>(position + 1);
      break;  // later, perhaps a cycle
    default:
      break;
  }
  write<Header::ParentIndex>(r, 0, parent);
  // Negative numbers are listed as 16-bit patterns and cast back: 0xFF10 is -240 and 0x8000 is
  // -32768.
  write<Header::FontHeight>(r, 0,
                            static_cast<std::int16_t>(field16(c, {0, 0xFF10, 0xFEC0, 0xFFF6, 0x8000, 1})));
  write<Header::FontWeight>(r, 0, field16(c, {0, 400, 700, 100}));
  write<Header::Italic>(r, 0, static_cast<std::uint8_t>(c.below(3)));
  write<Header::Underline>(r, 0, static_cast<std::uint8_t>(c.below(3)));
  write<Header::StrikeOut>(r, 0, static_cast<std::uint8_t>(c.below(3)));
  std::string_view face = c.pick(kFaces);
  // Declared outside the branch because `face` may view it until both copies of the name are made.
  std::string ownFace;
  if (c.oneIn(5)) {  // loose bytes, quotes and escapes among them
    for (std::uint32_t n = c.below(33); n > 0; --n)
      ownFace +=
          static_cast<char>(c.pick<std::uint8_t>({'"', '\'', 'a', 'Z', ' ', '\\', '<', 0x7F, 0xE9, 0x01}));
    face = ownFace;
  }
  std::memcpy(r.data() + Header::faceNameOffset, face.data(),
              std::min<std::size_t>(face.size(), Header::faceNameBytes));
  // Each byte becomes the low half of a 16-bit unit, and the zeroed header supplies the high half.
  // The 33-character quoted face loses its closing quote here, and a face of 32 fills the field
  // without a terminator.
  for (std::size_t i = 0; i < face.size() && i < 32; ++i)
    r[Header::faceNameWideOffset + 2 * i] = static_cast<std::uint8_t>(face[i]);
  write<Header::TextColour>(r, 0, field32(c, {0x40000000, 0x000000FF, 0x00FF8000, 0, 0x12345678}));
  write<Header::BackColour>(r, 0, field32(c, {0x50000000, 0x80000000, 0x00F0F0F0, 0, 0xFF000000}));
  write<Header::ParagraphFlags>(r, 0, field16(c, {0, 0x4000, 0x8000, 0xC000, 0x0031, 0x00F9, 0xC0FF}));
  write<Header::LeftIndent>(r, 0, static_cast<std::int16_t>(field16(c, {0, 360, 720, 0xFE98, 0x7FFF, 1})));
  write<Header::RightIndent>(r, 0, static_cast<std::int16_t>(field16(c, {0, 720, 25, 0x8000})));
  write<Header::FirstLineIndent>(r, 0, static_cast<std::int16_t>(field16(c, {0, 0xFE98, 360})));
  write<Header::SpaceBefore>(r, 0, static_cast<std::int16_t>(field16(c, {0, 240, 120, 3})));
  write<Header::SpaceAfter>(r, 0, static_cast<std::int16_t>(field16(c, {0, 120, 60, 0xFFFF})));
  write<Header::LineSpacing>(r, 0, field16(c, {0, 100, 150, 0x8000, 0x8118, 0xFFFF}));
  write<Header::BorderFlags>(r, 0, field16(c, {0, 0x0F, 0x4F, 0x28, 0x01, 0x06}));
  write<Header::BorderWidth>(r, 0, field16(c, {0, 15, 22, 23, 6, 0xFFFF}));
  write<Header::BorderDistance>(r, 0, field16(c, {0, 40, 1, 0x7FFF}));
  write<Header::ListType>(r, 0, field16(c, {1, 1, 0, 2, 3, 4, 5, 6, 7, 8}));
  write<Header::NumberingLevel>(r, 0, field16(c, {0, 1, 9}));
  write<Header::ListByte>(r, 0, c.byte());
  write<Header::ListWordA>(r, 0, field16(c, {0, 1}));
  write<Header::NumberingStart>(r, 0, field16(c, {0, 1, 5}));
  write<Header::ListWordB>(r, 0, field16(c, {0, 2}));
  write<Header::ListWordC>(r, 0, field16(c, {0, 3}));
  write<Header::BulletChar>(r, 0, static_cast<std::uint8_t>(field16(c, {0xB7, 0x6F, 0x7F, 0, 0x41})));
  write<Header::BulletWord>(r, 0, field16(c, {0, 0xF0B7}));
  write<Header::AttributeFlags>(
      r, 0, field32(c, {0, 0x1BF, 0x01, 0x10, 0x20, 0x30, 0x80, 0x100, 0x02, 0x04, 0x08}));
  write<Header::ParagraphAttributeFlags>(r, 0, field32(c, {0, 0xFFFFF, 0x800}));
  // The offset can hit any header byte, fields included. NameLength and RecordSize are written
  // further down, so a change to those does not last. The value is drawn before the offset,
  // because the right side of an assignment is evaluated first.
  if (c.oneIn(20)) r[c.below(Header::size)] = c.byte();  // an unused byte set

  std::u16string name(refusedName ? c.pick(kRefusedNames) : c.pick(kNames));
  // The digit is the last one of the position, so record 13 gets '3'. Without it two records may
  // well share a name.
  if (c.oneIn(4)) name += static_cast<char16_t>(u'0' + position % 10);
  if (c.oneIn(30)) name.assign(200 + c.below(400), u'n');
  for (const char16_t unit : name) put16(r, unit);
  // Counts bytes, terminator included: "p" gives 4. It keeps that value even when the terminator
  // is left out below.
  std::uint16_t nameLength = static_cast<std::uint16_t>(2 * name.size() + 2);
  if (!flaw.oneIn(8)) put16(r, 0);  // the terminator, now and then left out
  // This draw applies to well-formed documents too: a length of 0 to 11 bytes, which may be odd,
  // cut the name short or reach past it.
  if (c.oneIn(20)) nameLength = static_cast<std::uint16_t>(c.below(12));
  if (flaw.oneIn(8)) nameLength = c.u16();
  write<Header::NameLength>(r, 0, nameLength);
  for (std::uint32_t n = c.oneIn(5) ? c.below(64) : 0; n > 0; --n) r.push_back(c.byte());
  // Taken after the name and the trailing bytes, so the size covers them; the field itself can
  // therefore only be written at the end.
  std::uint32_t size = static_cast<std::uint32_t>(r.size());
  if (flaw.oneIn(4)) {
    switch (c.below(3)) {
      case 0:
        // Three ways to be wrong: around or below the header's own size, 1 to 600 bytes too long
        // so that it reaches into what follows, or any 32-bit number.
        size = c.below(Header::size + 8);
        break;
      case 1:
        size = size + 1 + c.below(600);
        break;
      default:
        size = c.u32();
        break;
    }
  }
  write<Header::RecordSize>(r, 0, size);
  return r;
}

// The export form: the header, the named sections or fixed-size entries, the style table.
// The record blocks of a document, up to `most` of them: a block holds a record while its
// first draw of `of` values is `stop` or more, so zero bytes end the list.
std::vector<Choices> recordBlocks(Choices& records, std::uint32_t stop, std::uint32_t of, std::size_t most) {
  std::vector<Choices> blocks;
  while (blocks.size() < most) {
    Choices part = records.block(kRecordBytes);
    // The deciding draw uses up the block's first byte or two, and `record` carries on from there.
    // With 16 of 64 a list stops at each block with a chance of one in four, about three records
    // on average; 1 of 64 gives about 63.
    if (part.below(of) < stop) break;
    blocks.push_back(std::move(part));
  }
  return blocks;
}

// The head decides everything but the records, which come from their own blocks.
Bytes exportForm(Choices& c, Choices& records) {
  Flaws flaw{c, c.oneIn(3)};
  Bytes d;
  // The malformed list adds 899 and 1401, one step outside the range of the well-formed versions,
  // and may also draw any number.
  const std::uint16_t version = flaw.malformed ? field16(c, {1000, 900, 1400, 899, 1401, 0})
                                               : c.pick<std::uint16_t>({1000, 900, 1400, 1200});
  const std::uint32_t sections = flaw.oneIn(10) ? 0 : 1 + c.below(3);
  const std::uint32_t entries = c.oneIn(6) ? 1 + c.below(3) : 0;
  const std::uint32_t gap = c.oneIn(8) ? c.below(20) : 0;
  put16(d, version);
  put16(d, static_cast<std::uint16_t>(sections));
  // The fixed header takes 2 + 2 + 4 + 2 + 4 = 14 bytes, so with a gap of 5 the sections start at
  // 19.
  put32(d, 14 + gap);
  put16(d, static_cast<std::uint16_t>(entries));
  // A placeholder at offset 10, filled in once the entries' position is known and left zero when
  // there are none.
  put32(d, 0);
  d.resize(d.size() + gap, static_cast<std::uint8_t>(c.below(2) * 0xAB));
  if (entries == 0) {
    for (std::uint32_t s = 0; s < sections; ++s) {
      const std::uint32_t units = c.below(8);
      // The low half holds the number of name units, the high half normally 2: three units give
      // 0x00020003. The zero unit written after the name is not counted.
      put32(d, (flaw.oneIn(10) ? c.u16() : 2u) << 16 | units);
      for (std::uint32_t u = 0; u < units; ++u) put16(d, static_cast<std::uint16_t>(u'a' + c.below(26)));
      put16(d, 0);
      const std::uint32_t data = c.below(24);
      put32(d, flaw.oneIn(10) ? c.u32() : data);
      for (std::uint32_t i = 0; i < data; ++i) d.push_back(c.byte());
    }
  } else {
    set32(d, 10, static_cast<std::uint32_t>(d.size()));
    for (std::uint32_t e = 0; e < entries; ++e) {
      const std::size_t at = d.size();
      // An entry is 36 fixed bytes with the length of its variable part at offset 22, followed by
      // that part. A malformed length leaves the bytes themselves as they are.
      d.resize(at + 36, 0);
      const std::uint32_t variable = c.below(20);
      set32(d, at + 22, flaw.oneIn(8) ? c.u32() : variable);
      for (std::uint32_t i = 0; i < variable; ++i) d.push_back(c.byte());
    }
  }
  if (flaw.oneIn(15)) set32(d, 4, c.below(64));  // the sections elsewhere
  if (flaw.oneIn(15)) set32(d, 10, c.u32());     // the entries elsewhere

  const std::size_t table = d.size();
  d.resize(table + 48, 0);
  // Now and then enough styles that the text is delivered in several writes, or that a
  // memory export's block grows past 64 KiB.
  std::vector<Choices> blocks = c.oneIn(6)     ? recordBlocks(records, 1, 64, 2000)
                                : c.oneIn(100) ? recordBlocks(records, 1, 1024, 2000)
                                               : recordBlocks(records, 16, 64, 2000);
  const auto count = static_cast<std::uint32_t>(blocks.size());
  // Now and then one style whose name cannot be a selector.
  const std::uint32_t refused = c.oneIn(12) ? 1 + c.below(count) : 0;
  // The style table's header is 8 + `base` + the two extras bytes long. `base` is at least 40, so
  // the fields set below, up to offset 41, always lie inside it.
  std::uint16_t base = 40, extraA = 0, extraB = 0;
  if (c.oneIn(5))
    base = static_cast<std::uint16_t>(40 + c.below(12)), extraA = static_cast<std::uint16_t>(c.below(6)),
    extraB = static_cast<std::uint16_t>(c.below(6));
  d.resize(table + 8 + base + extraA + extraB, 0);
  // Positions count from 1, which leaves `refused` = 0 free to mean no such style. With no records
  // at all the loop does not run and `refused` has no effect.
  for (std::uint32_t i = 0; i < count; ++i)
    append(d, record(blocks[i], flaw.malformed, i + 1, count, i + 1 == refused));
  // The distance from the table's start to the end of its records, known only now. One document in
  // ten, well-formed ones included, gets 0 to 59 instead.
  set32(d, table + 4, c.oneIn(10) ? c.below(60) : static_cast<std::uint32_t>(d.size() - table));
  set16(d, table + 8, flaw.oneIn(10) ? c.u16() : base);
  set16(d, table + 36, extraA);
  set16(d, table + 38, extraB);
  set16(d, table + 40,
        static_cast<std::uint16_t>(flaw.oneIn(8)    ? count + c.below(4)
                                   : flaw.oneIn(10) ? c.u16()
                                                    : count));
  // Cutting has to follow all the `set16` and `set32` calls, which would otherwise write past the
  // shortened end. The result may be empty.
  if (flaw.oneIn(6)) d.resize(c.below(static_cast<std::uint32_t>(d.size()) + 1));  // cut short
  if (c.oneIn(12)) d.resize(d.size() + c.below(100), static_cast<std::uint8_t>(c.byte()));
  return d;
}

// The import form, which the export refuses (by its version or its shape).
Bytes importForm(Choices& c, Choices& records) {
  Bytes d;
  const bool malformed = c.oneIn(3);
  std::vector<Choices> blocks = recordBlocks(records, 16, 64, 8);
  const auto count = static_cast<std::uint32_t>(blocks.size());
  // Room for the four header numbers, written at the end because the first is the total size.
  d.resize(16, 0);
  for (std::uint32_t i = 0; i < count; ++i) append(d, record(blocks[i], malformed, i + 1, count, false));
  // The low half of the total size sits where the export form keeps its version. These bytes bring
  // the total to at least 16 + 1401 = 1417.
  if (c.oneIn(3)) append(d, Bytes(1401));  // a block large enough to read as version > 1400
  set32(d, 0, static_cast<std::uint32_t>(d.size()));
  set32(d, 4, 16);
  set32(d, 8, 100);
  set32(d, 12, count);
  return d;
}

}  // namespace

std::string generatedCss(Choices& choices) {
  // The head is taken before any statement, so its decisions keep their place however many
  // statements follow. `form` is drawn first, and zero bytes choose plain 8-bit text.
  Choices head = choices.block(kCssHeadBytes);
  const std::uint32_t form = head.below(10);
  std::string text = CssGrammar().sheet(head, choices);
  if (form == 8) return asUtf16(text, false, head);
  if (form == 9) return asUtf16(text, true, head);
  return text;
}

std::vector<std::uint8_t> generatedDocument(Choices& choices) {
  Choices head = choices.block(kDocumentHeadBytes);
  // Fourteen of the sixteen values, 0 among them, give the export form.
  switch (head.below(16)) {
    case 14:
      return importForm(head, choices);
    case 15: {
      Bytes loose(head.below(64));
      for (auto& b : loose) b = head.byte();
      return loose;
    }
    default:
      return exportForm(head, choices);
  }
}

}  // namespace cssfilter::fuzz
