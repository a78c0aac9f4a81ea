// The style sheet as the import reads it: one object per call holding the private copy of
// the CSS text, in pages of its own, and a few arrays over it in the call's arena
// (model/import_arena.h): the declarations in chunks that never move, the others
// contiguous. Selector and value texts are views into that copy (which the reader cuts in
// place) or into a text arena for the few values the reader composes; nothing is
// allocated per rule, selector or declaration.
//
// Every distinct selector text is a style, numbered densely in order of first appearance
// when it is read, so that the import finds the rules of a style, and tells a repeated
// name, by number. Each rule keeps only the last declaration of each property it
// declares, so the merged style of a name walks the properties of its rules, not all
// their declarations, and a rule that lists the same texts as the last rule of each of
// them is folded into that rule where its declarations fit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/import_arena.h"
#include "model/keyed_hash.h"
#include "platform/page_memory.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter::flat {

// A distinct selector text, numbered 0, 1, 2 ... in order of first appearance.
using StyleId = std::uint32_t;

// A property and its value text in 16 bytes: the ids (at most 102 and 173) share a word
// with the text's length, so that a style sheet of many short declarations takes about
// as much room for them as its text.
class Declaration {
 public:
  Declaration() = default;
  Declaration(PropertyId property, ValueId keyword, std::string_view value)
      : valueData_(value.data()),
        packed_(static_cast<std::uint64_t>(value.size()) |
                static_cast<std::uint64_t>(static_cast<std::uint8_t>(property)) << kPropertyShift |
                static_cast<std::uint64_t>(static_cast<std::uint8_t>(keyword)) << kKeywordShift) {}

  PropertyId property() const { return static_cast<PropertyId>((packed_ >> kPropertyShift) & 0xFF); }
  // The keyword the value spells exactly; 0 when none.
  ValueId keyword() const { return static_cast<ValueId>(packed_ >> kKeywordShift); }
  std::string_view value() const {
    return std::string_view(valueData_, static_cast<std::size_t>(packed_ & kSizeMask));
  }

 private:
  static constexpr int kPropertyShift = 48, kKeywordShift = 56;
  static constexpr std::uint64_t kSizeMask = (std::uint64_t{1} << kPropertyShift) - 1;
  static_assert(property::kLast <= 0xFF && value::kLast <= 0xFF, "each id fits in a byte");

  // Left unset by the default constructor, so that room for declarations is not written
  // before they are.
  const char* valueData_;
  std::uint64_t packed_;  // the length, then the property, then the keyword, a byte each
};
static_assert(sizeof(Declaration) == 16);

// The declarations of all rules, at positions that never move: they are kept in chunks,
// and the declarations of one rule, one per property, lie in one chunk. Where a growing
// array copies every declaration read so far, and for a moment holds them twice, a full
// chunk only starts the next: 16 MB of shorthand-heavy rules for two alternating selectors
// peaked at 7.1 times the text with one array.
class DeclarationStore {
 public:
  explicit DeclarationStore(ImportArena& memory) : memory_(memory) {}

  // 2 MiB: one large page. The first chunk grows to it from its reserved size, at least
  // 16 KiB.
  static constexpr std::uint32_t kChunkDeclarations = 131072;
  static constexpr std::uint32_t kFirstChunkDeclarations = 1024;
  // The first chunk's size for a text of `textBytes` bytes, within the chunk sizes: a
  // declaration for every 64 of them, more than the corpus's sheets keep (pure.css, the
  // densest, one for every 74 bytes; all of them joined, one for every 182).
  static constexpr std::size_t kTextBytesPerDeclaration = 64;
  static std::uint32_t firstChunkFor(std::size_t textBytes);
  // Takes the first chunk with room for `declarations`, within the chunk sizes; nothing
  // once a chunk exists.
  void reserve(std::uint32_t declarations);
  static_assert(property::kLast + 1 <= kChunkDeclarations);

  // The position the next declaration takes.
  std::uint32_t end() const { return end_; }
  Declaration& operator[](std::uint32_t position) {
    return chunks_[position / kChunkDeclarations][position % kChunkDeclarations];
  }
  const Declaration& operator[](std::uint32_t position) const {
    return chunks_[position / kChunkDeclarations][position % kChunkDeclarations];
  }
  std::span<const Declaration> range(std::uint32_t first, std::uint32_t count) const {
    return count == 0 ? std::span<const Declaration>() : std::span(&(*this)[first], count);
  }
  // Adds `declaration` at end() to the declarations from `first`, which end there. When
  // the chunk is full they move to the start of the next first, and `first` with them.
  void append(std::uint32_t& first, const Declaration& declaration);
  // Whether positions `a` and `b` are in the same chunk.
  static bool inOneChunk(std::uint32_t a, std::uint32_t b) {
    return a / kChunkDeclarations == b / kChunkDeclarations;
  }
  // Forgets the declarations from `end` on.
  void truncate(std::uint32_t end) { end_ = end; }

 private:
  ImportArena& memory_;
  std::vector<Declaration*> chunks_;  // from memory_
  std::uint32_t end_ = 0;
  std::uint32_t firstChunkCapacity_ = 0;  // of chunks_.front(), while it grows
};

struct Selector {
  std::string_view text;
  StyleId style = 0;
};

// A rule keeps the last declaration of each property it declares, in the order the
// properties first appear: the merge needs no other.
struct Rule {
  std::uint32_t firstSelector = 0, selectorCount = 0;
  std::uint32_t firstDeclaration = 0, declarationCount = 0;
};

// The merged declarations of one style: for every property declared by a rule with a
// selector of that text, the last such declaration in document order.
struct MatchedStyle {
  bool hasDeclarations = false;  // some matching rule has a declaration
  std::array<const Declaration*, property::kLast + 1> values{};
  // The properties set in values, so that the next merge clears only those.
  std::array<PropertyId, property::kLast + 1> declared{};
  std::size_t declaredCount = 0;

  const Declaration* operator[](PropertyId id) const {
    return id > 0 && id <= property::kLast ? values[static_cast<std::size_t>(id)] : nullptr;
  }
};

// Storage for the texts the reader composes (folded words, joined words); what it hands
// out stays where it is until the arena is destroyed.
class TextArena {
 public:
  explicit TextArena(ImportArena& memory) : memory_(memory) {}
  std::string_view keep(std::string_view text);

 private:
  static constexpr std::size_t kChunkBytes = 16384;
  ImportArena& memory_;
  char* chunk_ = nullptr;           // the chunk being filled, from memory_
  std::size_t used_ = kChunkBytes;  // in chunk_
};

class Stylesheet {
 public:
  Stylesheet() = default;
  Stylesheet(const Stylesheet&) = delete;
  Stylesheet& operator=(const Stylesheet&) = delete;

  // The text the reader cuts: textBytes() bytes followed by a zero byte, in pages the
  // style sheet keeps for its lifetime (null before it has a text).
  char* textData() { return textPages_.data(); }
  std::size_t textBytes() const { return textBytes_; }
  // Room for a text of `bytes` bytes, the zero byte after it written: the text the style
  // sheet then holds. Throws std::bad_alloc when the system has no room.
  char* textRoom(std::size_t bytes);
  // The pages a text is copied into where it is read, which setTextBytes then measures
  // (a zero byte must follow the text there): the import copies the caller's text so.
  platform::GrowingPages& textPages() { return textPages_; }
  void setTextBytes(std::size_t bytes) { textBytes_ = bytes; }

  // Reserves room for the rules, selectors and styles of the text from counts of its braces
  // and commas, so that those arrays are filled in place rather than moved as they grow,
  // and takes the style index and the first chunk of declarations, all in one block of
  // the arena. Each reservation is at most a small multiple of the text's size.
  void reserveForText();

  // --- Reading: rules are assembled one at a time, then finished once. ---
  void beginRule();
  // A text the rule already lists is not listed again: it adds nothing to the rule.
  void addSelector(std::string_view text);
  // `value` must stay valid for the style sheet's lifetime unless it is not part of text():
  // a value outside it is copied into the arena. A property the rule declares already
  // takes the new value in place.
  void addDeclaration(PropertyId id, std::string_view value);
  // The same with the keyword `value` spells exactly, already known (valueIdOf(value)). The
  // reader always knows it; the form above, which looks it up, is for tests.
  void addDeclaration(PropertyId id, std::string_view value, ValueId keyword);
  // Keeps the rule being assembled; with `keep` false, drops it. A kept rule that lists the
  // same styles as a kept rule before it, which is also the last rule of each of them,
  // adds its declarations to that rule instead of becoming a rule of its own, where they
  // fit (always when no rule was kept in between; else when they only override): the
  // merge of every style gives the same values either way.
  void endRule(bool keep);
  // Builds the lookup of each style's rules; call once, after the last rule.
  void finish();

  // --- Reading what was read. ---
  std::span<const Rule> rules() const { return rules_; }
  std::span<const Selector> selectorsOf(const Rule& rule) const {
    return std::span(selectors_).subspan(rule.firstSelector, rule.selectorCount);
  }
  std::span<const Declaration> declarationsOf(const Rule& rule) const {
    return declarations_.range(rule.firstDeclaration, rule.declarationCount);
  }

  std::size_t styleCount() const { return styles_.size(); }
  std::string_view styleName(StyleId style) const { return styles_[style].name; }
  // The style whose selector text is exactly `name`, if any. No conversion asks: the import
  // walks the selectors, which carry their style; tests find a style by name.
  std::optional<StyleId> styleNamed(std::string_view name) const;
  // Positions in rules() of the rules with a selector of the style, in document order,
  // each rule once.
  std::span<const std::uint32_t> rulesOf(StyleId style) const;

  // The merge: fills `style` with the merged declarations of `id`.
  void matchedStyle(StyleId id, MatchedStyle& style) const;
  // Every declaration the rules of the style keep, rule by rule in document order. No
  // conversion uses it: the reader's fuzz target checks the merge against it.
  std::vector<const Declaration*> matchingDeclarations(StyleId id) const;

 private:
  struct Style {
    std::string_view name;
    std::uint32_t firstRule = 0, ruleCount = 0;  // in styleRules_, after finish()
    std::uint32_t listedBy = 0;                  // the last rule begun that lists it
    std::uint32_t lastRule = 0;                  // 1 + the position of the last rule kept that lists it
  };
  // The index's hash of a selector text, under this style sheet's own key: a fast hash
  // until the lookups visit too many slots, SipHash-1-3 from then on (useKeyedHash).
  std::uint32_t hashName(std::string_view text) const;
  // The style of `name`, whose hashName is `hash`, added when there is none.
  StyleId intern(std::string_view name, std::uint32_t hash);
  // Hashes every text of the index, and the selectors waiting, with SipHash from now on.
  void useKeyedHash();
  // Lists a selector of the open rule under its style.
  void listSelector(std::string_view text, std::uint32_t hash);
  // Lists the selectors still waiting, in the order they were added.
  void listPendingSelectors();
  void growIndex();

  platform::GrowingPages textPages_;
  std::size_t textBytes_ = 0;
  // Everything below but the open rule's few fields lives in memory_, which goes last.
  ImportArena memory_;
  TextArena arena_{memory_};
  ArenaVector<Rule> rules_{ArenaAllocator<Rule>(memory_)};
  ArenaVector<Selector> selectors_{ArenaAllocator<Selector>(memory_)};
  DeclarationStore declarations_{memory_};
  ArenaVector<Style> styles_{ArenaAllocator<Style>(memory_)};
  ArenaVector<std::uint32_t> styleRules_{ArenaAllocator<std::uint32_t>(memory_)};
  // Open addressing: hash and 1 + style id, 0 for empty.
  ArenaVector<std::uint64_t> index_{ArenaAllocator<std::uint64_t>(memory_)};
  const HashKey key_ = freshHashKey();
  // The budget of the fast hash: the slots its lookups may visit, on average and in all
  // beyond that, before the index takes SipHash, which would make the import of the
  // corpus's sheets four percent more instructions. Their lookups visit 1.3 slots on
  // average (1.5 in the worst sheet), those of four million distinct names 1.7.
  static constexpr std::uint64_t kSlotsPerLookup = 4, kSlotsSpare = 4096;
  bool keyedIndex_ = false;
  std::uint64_t slotsVisited_ = 0, lookups_ = 0;
  Rule open_;
  // Selectors of the open rule waiting to be listed: the index slot of each is fetched when
  // it is added, and read only when kSelectorsAhead more have been hashed. With a million
  // names the index is far larger than the caches, and a lookup that waited for its slot
  // took a tenth of the import of 16 MB of distinct selectors.
  static constexpr std::size_t kSelectorsAhead = 8;
  struct PendingSelector {
    std::string_view text;
    std::uint32_t hash = 0;
  };
  std::array<PendingSelector, kSelectorsAhead> pending_{};
  std::size_t pendingFirst_ = 0, pendingCount_ = 0;
  std::uint32_t openSerial_ = 0;  // counts the rules begun, dropped ones included
  // The position in declarations_ of the declaration of each property last added; it
  // belongs to the open rule only when it lies within it and holds that property.
  std::array<std::uint32_t, property::kLast + 1> lastOf_{};
  // The kept rule the open rule can be folded into, if any: the last rule of each of its
  // styles, listing those styles and no others.
  Rule* foldTarget();
  // Adds the open rule's declarations to `target`'s, in place of those they override;
  // false, with nothing changed, when some would not fit there.
  bool foldInto(Rule& target);
  // Puts `declaration` in place of the declaration of its property in [first, end), if
  // there is one there; says whether there was.
  bool replaceDeclaration(std::uint32_t first, std::uint32_t end, const Declaration& declaration);
};

}  // namespace cssfilter::flat
