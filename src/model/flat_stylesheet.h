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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/declaration_store.h"
#include "model/import_arena.h"
#include "model/style_index.h"
#include "platform/page_memory.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter::flat {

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
  // Positions in rules() of the rules with a selector of the style, in document order,
  // each rule once.
  std::span<const std::uint32_t> rulesOf(StyleId style) const;

  // The merge: fills `style` with the merged declarations of `id`.
  void matchedStyle(StyleId id, MatchedStyle& style) const;

 private:
  // Lists a selector of the open rule under its style.
  void listSelector(std::string_view text, std::uint32_t hash);
  // Lists the selectors still waiting, in the order they were added.
  void listPendingSelectors();

  platform::GrowingPages textPages_;
  std::size_t textBytes_ = 0;
  // Everything below but the open rule's few fields lives in memory_, which goes last.
  ImportArena memory_;
  TextArena arena_{memory_};
  ArenaVector<Rule> rules_{ArenaAllocator<Rule>(memory_)};
  ArenaVector<Selector> selectors_{ArenaAllocator<Selector>(memory_)};
  DeclarationStore declarations_{memory_};
  StyleIndex styles_{memory_};
  ArenaVector<std::uint32_t> styleRules_{ArenaAllocator<std::uint32_t>(memory_)};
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
