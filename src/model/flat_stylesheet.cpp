// The flat style sheet: the assembly of rules, the list of each style's rules and the merge.
#include "model/flat_stylesheet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "platform/invariant.h"

namespace cssfilter::flat {

namespace {

// How many times "{" and "," occur in `text`, counted in one pass: sixteen bytes at a time
// where the compiler offers vectors of bytes, each lane counting up to 255 before the lanes
// are summed. A search per occurrence instead costs a call every few dozen bytes.
struct BraceAndCommaCounts {
  std::size_t braces = 0, commas = 0;
};

BraceAndCommaCounts countBracesAndCommas(const char* text, std::size_t textBytes) {
  BraceAndCommaCounts counts;
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  std::size_t left = textBytes;
#if defined(__GNUC__)
  using Bytes = unsigned char __attribute__((vector_size(16)));
  const Bytes brace = Bytes{} + static_cast<unsigned char>('{');
  const Bytes comma = Bytes{} + static_cast<unsigned char>(',');
  while (left >= 16) {
    Bytes braces = {}, commas = {};
    for (int round = 0; round < 255 && left >= 16; ++round, at += 16, left -= 16) {
      Bytes bytes;
      std::memcpy(&bytes, at, 16);
      // A lane that matches compares as all ones: subtracting it adds one.
      braces -= reinterpret_cast<Bytes>(bytes == brace);
      commas -= reinterpret_cast<Bytes>(bytes == comma);
    }
    for (int lane = 0; lane < 16; ++lane) {
      counts.braces += braces[lane];
      counts.commas += commas[lane];
    }
  }
#endif
  for (; left > 0; ++at, --left) {
    counts.braces += *at == '{';
    counts.commas += *at == ',';
  }
  return counts;
}

// `count` records of `T`, but no more than take up `limit` bytes.
template <typename T>
std::size_t boundedCount(std::size_t count, std::size_t limit) {
  return std::min(count, limit / sizeof(T));
}

// Appends `item`, growing `items` by doubling from 64.
template <typename T>
void append(ArenaVector<T>& items, const T& item) {
  if (items.size() == items.capacity()) items.reserve(std::max<std::size_t>(64, 2 * items.capacity()));
  items.push_back(item);
}

// Bytes of the arena that `count` objects of `T` take.
template <typename T>
std::size_t arenaBytes(std::size_t count) {
  return (count * sizeof(T) + ImportArena::kAlignment - 1) / ImportArena::kAlignment *
         ImportArena::kAlignment;
}

}  // namespace

char* Stylesheet::textRoom(std::size_t bytes) {
  if (bytes == SIZE_MAX || !textPages_.grow(bytes + 1)) throw std::bad_alloc();
  textPages_.data()[bytes] = 0;
  textBytes_ = bytes;
  return textPages_.data();
}

void Stylesheet::reserveForText() {
  // Every rule kept has a block, and every selector after the first of its rule follows a
  // comma. The counts also take in braces and commas of blocks, comments and strings, so
  // they can only overstate; the bound keeps a text of nothing but braces and commas from
  // reserving more than a few times its own size. Room reserved and never filled is never
  // touched either.
  const std::size_t limit = 2 * textBytes_;
  const auto [blocks, commas] = countBracesAndCommas(textPages_.data(), textBytes_);
  const std::size_t rules = boundedCount<Rule>(blocks, limit);
  const std::size_t selectors = boundedCount<Selector>(blocks + commas, limit);
  const std::size_t styles = boundedCount<StyleIndex::Style>(blocks + commas, limit);
  // The index with a slot for every style counted, within the same bound. Commas of values
  // make the count about twice the styles of real sheets (45,600 for 21,800 on the joined
  // corpus, 730,000 for 341,000 on 16 copies of it), so the styles fill it to half, the
  // load at which it grows, and it is not rebuilt while the text is read; a text with
  // more styles still grows it.
  const std::size_t slots = StyleIndex::slotsFor(styles, limit);
  const std::uint32_t declarations = DeclarationStore::firstChunkFor(textBytes_);
  // All of them in one block of the arena, taken at once.
  memory_.reserve(arenaBytes<Rule>(rules) + arenaBytes<Selector>(selectors) +
                  arenaBytes<StyleIndex::Style>(styles) + arenaBytes<std::uint64_t>(slots) +
                  arenaBytes<Declaration>(declarations));
  rules_.reserve(rules);
  selectors_.reserve(selectors);
  styles_.reserve(styles, slots);
  declarations_.reserve(declarations);
}

void Stylesheet::beginRule() {
  open_ = Rule{};
  open_.firstSelector = static_cast<std::uint32_t>(selectors_.size());
  open_.firstDeclaration = declarations_.end();
  ++openSerial_;
}

void Stylesheet::addSelector(std::string_view text) {
  if (pendingCount_ == kSelectorsAhead) {
    const PendingSelector oldest = pending_[pendingFirst_];
    pendingFirst_ = (pendingFirst_ + 1) % kSelectorsAhead;
    --pendingCount_;
    listSelector(oldest.text, oldest.hash);
  }
  // Hashed after the oldest is listed, which may change the index's hash.
  const std::uint32_t hash = styles_.hash(text);
  styles_.prefetch(hash);
  pending_[(pendingFirst_ + pendingCount_) % kSelectorsAhead] = {text, hash};
  ++pendingCount_;
}

void Stylesheet::listPendingSelectors() {
  for (; pendingCount_ != 0; --pendingCount_) {
    const PendingSelector oldest = pending_[pendingFirst_];
    pendingFirst_ = (pendingFirst_ + 1) % kSelectorsAhead;
    listSelector(oldest.text, oldest.hash);
  }
}

void Stylesheet::listSelector(std::string_view text, std::uint32_t hash) {
  // A group that repeats one text (p,p,p ...) keeps it once, so that its selectors take
  // room by the distinct texts, not by the length of the group.
  bool rehashed = false;
  const StyleId style = styles_.intern(text, hash, rehashed);
  if (rehashed) {
    // The selectors hashed ahead are hashed again.
    for (std::size_t i = 0; i < pendingCount_; ++i) {
      PendingSelector& pending = pending_[(pendingFirst_ + i) % kSelectorsAhead];
      pending.hash = styles_.hash(pending.text);
    }
  }
  if (styles_[style].listedBy == openSerial_) return;
  styles_[style].listedBy = openSerial_;
  append(selectors_, Selector{text, style});
  ++open_.selectorCount;
}

void Stylesheet::addDeclaration(PropertyId id, std::string_view value) {
  addDeclaration(id, value, value.empty() ? value::kUnknown : valueIdOf(value));
}

void Stylesheet::addDeclaration(PropertyId id, std::string_view value, ValueId keyword) {
  const std::less<const char*> before;
  const char* begin = textPages_.data();
  const char* end = begin + textBytes_;
  if (!value.empty() && (before(value.data(), begin) || !before(value.data() + value.size() - 1, end)))
    value = arena_.keep(value);
  const Declaration declaration(id, keyword, value);
  if (replaceDeclaration(open_.firstDeclaration, declarations_.end(), declaration)) return;
  const std::uint32_t first = open_.firstDeclaration;
  declarations_.append(open_.firstDeclaration, declaration);
  if (open_.firstDeclaration != first) {
    // Moved to a new chunk: the rule's declarations are found where they are now.
    for (std::uint32_t d = open_.firstDeclaration; d + 1 < declarations_.end(); ++d)
      lastOf_[static_cast<std::size_t>(declarations_[d].property())] = d;
  }
  lastOf_[static_cast<std::size_t>(id)] = declarations_.end() - 1;
  ++open_.declarationCount;
}

bool Stylesheet::replaceDeclaration(std::uint32_t first, std::uint32_t end, const Declaration& declaration) {
  const std::uint32_t at = lastOf_[static_cast<std::size_t>(declaration.property())];
  if (at < first || at >= end || declarations_[at].property() != declaration.property()) return false;
  declarations_[at] = declaration;
  return true;
}

void Stylesheet::endRule(bool keep) {
  listPendingSelectors();
  if (!keep) {
    // Styles interned for a dropped rule's selectors stay: a style with no rules matches
    // nothing, and the import walks only the selectors of kept rules.
    selectors_.resize(open_.firstSelector);
    declarations_.truncate(open_.firstDeclaration);
    return;
  }
  Rule* const target = foldTarget();
  if (target == nullptr || !foldInto(*target)) {
    append(rules_, open_);
    for (const Selector& selector : selectorsOf(open_))
      styles_[selector.style].lastRule = static_cast<std::uint32_t>(rules_.size());
    return;
  }
  selectors_.resize(open_.firstSelector);
}

Rule* Stylesheet::foldTarget() {
  // The rule must be the last kept rule of each of the open rule's styles. Listing each of
  // them once, a rule with as many selectors lists exactly those styles.
  if (open_.selectorCount == 0) return nullptr;
  const std::uint32_t last = styles_[selectors_[open_.firstSelector].style].lastRule;
  if (last == 0 || rules_[last - 1].selectorCount != open_.selectorCount) return nullptr;
  for (const Selector& selector : selectorsOf(open_)) {
    if (styles_[selector.style].lastRule != last) return nullptr;
  }
  return &rules_[last - 1];
}

bool Stylesheet::foldInto(Rule& target) {
  const std::uint32_t first = target.firstDeclaration;
  std::uint32_t end = first + target.declarationCount;
  const std::uint32_t openEnd = open_.firstDeclaration + open_.declarationCount;
  // Declarations the target does not have can follow its own only where the open rule's
  // begin, in the same chunk (no rule kept since, and a dropped one left none).
  const bool adjacent = end == open_.firstDeclaration &&
                        (open_.declarationCount == 0 || DeclarationStore::inOneChunk(first, openEnd - 1));
  for (std::uint32_t d = first; d < end; ++d)
    lastOf_[static_cast<std::size_t>(declarations_[d].property())] = d;
  if (!adjacent) {
    for (std::uint32_t d = open_.firstDeclaration; d < openEnd; ++d) {
      const std::uint32_t at = lastOf_[static_cast<std::size_t>(declarations_[d].property())];
      if (at < first || at >= end || declarations_[at].property() != declarations_[d].property())
        return false;
    }
  }
  // In place of those they override; the others, moving down over the open rule's own.
  for (std::uint32_t d = open_.firstDeclaration; d < openEnd; ++d) {
    const Declaration declaration = declarations_[d];
    if (replaceDeclaration(first, end, declaration)) continue;
    declarations_[end] = declaration;
    lastOf_[static_cast<std::size_t>(declaration.property())] = end++;
  }
  declarations_.truncate(adjacent ? end : open_.firstDeclaration);
  target.declarationCount = end - first;
  return true;
}

void Stylesheet::finish() {
  // Once, after the last rule: the lists of each style's rules are made from all of them.
  CSSFILTER_ASSERT(styleRules_.empty());
  listPendingSelectors();  // of a rule never ended: listed, as ever, though the rule is not kept
  // Counting sort of (style, rule) in document order; a rule lists each of its styles
  // once. The style's ruleCount serves as the fill cursor of the second pass.
  const auto eachRuleOfEachStyle = [this](auto&& visit) {
    for (std::size_t r = 0; r < rules_.size(); ++r)
      for (const Selector& selector : selectorsOf(rules_[r]))
        visit(styles_[selector.style], static_cast<std::uint32_t>(r));
  };
  eachRuleOfEachStyle([](StyleIndex::Style& style, std::uint32_t) { ++style.ruleCount; });
  std::uint32_t offset = 0;
  for (StyleIndex::Style& style : styles_.styles()) {
    style.firstRule = offset;
    offset += style.ruleCount;
    style.ruleCount = 0;
  }
  styleRules_.resize(offset);
  eachRuleOfEachStyle([this](StyleIndex::Style& style, std::uint32_t rule) {
    styleRules_[style.firstRule + style.ruleCount++] = rule;
  });
}

std::span<const std::uint32_t> Stylesheet::rulesOf(StyleId style) const {
  return std::span(styleRules_).subspan(styles_[style].firstRule, styles_[style].ruleCount);
}

void Stylesheet::matchedStyle(StyleId id, MatchedStyle& style) const {
  style.hasDeclarations = false;
  for (std::size_t i = 0; i < style.declaredCount; ++i)
    style.values[static_cast<std::size_t>(style.declared[i])] = nullptr;
  style.declaredCount = 0;
  for (std::uint32_t position : rulesOf(id)) {
    const Rule& rule = rules_[position];
    style.hasDeclarations = style.hasDeclarations || rule.declarationCount != 0;
    for (const Declaration& declaration : declarationsOf(rule)) {
      const PropertyId property = declaration.property();
      const Declaration*& value = style.values[static_cast<std::size_t>(property)];
      if (value == nullptr) style.declared[style.declaredCount++] = property;
      value = &declaration;
    }
  }
}

}  // namespace cssfilter::flat
