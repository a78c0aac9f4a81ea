// The flat style sheet: assembly of rules, the style index and the merge.
#include "model/flat_stylesheet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "vocabulary/hash_index.h"

namespace cssfilter::flat {
namespace {

// A fast hash of a selector text, eight bytes at a time from `seed`. Its steps can be
// inverted and some differences pass through them whatever the seed, so texts can be
// made to share a hash; the index's budget of slots (below) stops it from mattering.
inline std::uint32_t fastHash(std::uint64_t seed, std::string_view text) {
  std::uint64_t h = seed ^ text.size();
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
  }
  if (at < text.size()) {
    // The last few bytes without a call: wordAt reads them in at most two loads.
    h = (h ^ wordAt(text, at)) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
  }
  h *= 0xC4CEB9FE1A85EC53u;
  return static_cast<std::uint32_t>(h >> 32);
}

// An index entry holds the style's hash in its high half and 1 + its id in the low half;
// 0 is an empty slot. Hashes are compared in the entry, so a probe reads a style only when
// its hash matches.
constexpr std::uint64_t entryOf(std::uint32_t hash, StyleId id) {
  return (std::uint64_t{hash} << 32) | (std::uint64_t{id} + 1);
}
constexpr std::uint32_t hashOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }
constexpr StyleId idOf(std::uint64_t entry) { return static_cast<StyleId>(entry) - 1; }

}  // namespace

std::string_view TextArena::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > kChunkBytes / 4) {
    // A long text gets room of its own, so that the current chunk's free space stays in use.
    char* const place = memory_.allocate<char>(text.size());
    std::memcpy(place, text.data(), text.size());
    return std::string_view(place, text.size());
  }
  if (kChunkBytes - used_ < text.size()) {
    chunk_ = memory_.allocate<char>(kChunkBytes);
    used_ = 0;
  }
  char* place = chunk_ + used_;
  std::memcpy(place, text.data(), text.size());
  used_ += text.size();
  return std::string_view(place, text.size());
}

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

std::uint32_t DeclarationStore::firstChunkFor(std::size_t textBytes) {
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(textBytes / kTextBytesPerDeclaration,
                                                            kFirstChunkDeclarations, kChunkDeclarations));
}

void DeclarationStore::reserve(std::uint32_t declarations) {
  if (!chunks_.empty()) return;
  firstChunkCapacity_ = std::clamp(declarations, kFirstChunkDeclarations, kChunkDeclarations);
  chunks_.push_back(memory_.allocate<Declaration>(firstChunkCapacity_));
}

void DeclarationStore::append(std::uint32_t& first, const Declaration& declaration) {
  if (end_ == firstChunkCapacity_ && end_ < kChunkDeclarations) {
    // The first chunk starts at the size reserved for the text (or small) and doubles up
    // to the full size, so that a short text takes room by its declarations, not a whole
    // chunk; the positions stay as they are.
    const std::uint32_t capacity = std::min(kChunkDeclarations, std::max(kFirstChunkDeclarations, 2 * end_));
    Declaration* const grown = memory_.allocate<Declaration>(capacity);
    if (end_ != 0) std::copy_n(chunks_.front(), end_, grown);
    if (chunks_.empty())
      chunks_.push_back(grown);
    else
      chunks_.front() = grown;
    firstChunkCapacity_ = capacity;
  } else if (end_ % kChunkDeclarations == 0) {
    // The next position starts a chunk: the declarations from `first`, in the chunk before,
    // move to its start, so that they stay together.
    const std::size_t chunk = end_ / kChunkDeclarations;
    if (chunk == chunks_.size()) chunks_.push_back(memory_.allocate<Declaration>(kChunkDeclarations));
    const std::uint32_t count = end_ - first;
    for (std::uint32_t i = 0; i < count; ++i) (*this)[end_ + i] = (*this)[first + i];
    first = end_;
    end_ += count;
  }
  (*this)[end_++] = declaration;
}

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
  const std::size_t styles = boundedCount<Style>(blocks + commas, limit);
  // The index with a slot for every style counted, within the same bound. Commas of values
  // make the count about twice the styles of real sheets (45,600 for 21,800 on the joined
  // corpus, 730,000 for 341,000 on 16 copies of it), so the styles fill it to half, the
  // load at which it grows, and it is not rebuilt while the text is read; a text with
  // more styles still grows it.
  std::size_t slots = 64;
  while (slots < styles && 2 * slots * sizeof(std::uint64_t) <= limit) slots *= 2;
  const std::uint32_t declarations = DeclarationStore::firstChunkFor(textBytes_);
  // All of them in one block of the arena, taken at once.
  memory_.reserve(arenaBytes<Rule>(rules) + arenaBytes<Selector>(selectors) + arenaBytes<Style>(styles) +
                  arenaBytes<std::uint64_t>(slots) + arenaBytes<Declaration>(declarations));
  rules_.reserve(rules);
  selectors_.reserve(selectors);
  styles_.reserve(styles);
  index_.assign(slots, 0);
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
  const std::uint32_t hash = hashName(text);
#if defined(__GNUC__)
  if (!index_.empty()) __builtin_prefetch(&index_[hash & (index_.size() - 1)]);
#endif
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
  const StyleId style = intern(text, hash);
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

std::uint32_t Stylesheet::hashName(std::string_view text) const {
  return keyedIndex_ ? static_cast<std::uint32_t>(keyedHash(key_, text)) : fastHash(key_.first, text);
}

StyleId Stylesheet::intern(std::string_view name, std::uint32_t hash) {
  if (2 * (styles_.size() + 1) > index_.size()) growIndex();
  const std::size_t mask = index_.size() - 1;
  std::size_t s = hash & mask;
  std::uint64_t visited = 1;
  for (; index_[s] != 0; s = (s + 1) & mask, ++visited) {
    const std::uint64_t entry = index_[s];
    if (hashOf(entry) == hash && styles_[idOf(entry)].name == name) break;
  }
  StyleId id;
  if (index_[s] != 0) {
    id = idOf(index_[s]);
  } else {
    id = static_cast<StyleId>(styles_.size());
    append(styles_, Style{name});
    index_[s] = entryOf(hash, id);
  }
  // At most half full under a hash that spreads the texts, a lookup visits about two
  // slots on average; many more say that the texts share hashes, by chance or by choice,
  // and from then on they are hashed with SipHash under the key. The slots visited before
  // stay within a few times the lookups.
  slotsVisited_ += visited;
  ++lookups_;
  if (!keyedIndex_ && slotsVisited_ > kSlotsPerLookup * lookups_ + kSlotsSpare) useKeyedHash();
  return id;
}

void Stylesheet::useKeyedHash() {
  keyedIndex_ = true;
  std::fill(index_.begin(), index_.end(), 0);
  const std::size_t mask = index_.size() - 1;
  for (StyleId id = 0; id < styles_.size(); ++id) {
    const std::uint32_t hash = hashName(styles_[id].name);
    std::size_t s = hash & mask;
    while (index_[s] != 0) s = (s + 1) & mask;
    index_[s] = entryOf(hash, id);
  }
  // The selectors hashed ahead are hashed again.
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    PendingSelector& pending = pending_[(pendingFirst_ + i) % kSelectorsAhead];
    pending.hash = hashName(pending.text);
  }
}

void Stylesheet::growIndex() {
  ArenaVector<std::uint64_t> grown(index_.empty() ? 64 : 2 * index_.size(), 0, index_.get_allocator());
  rehashInto(index_, grown);
  index_ = std::move(grown);
}

void Stylesheet::finish() {
  listPendingSelectors();  // of a rule never ended: listed, as ever, though the rule is not kept
  // Counting sort of (style, rule) in document order; a rule lists each of its styles
  // once. The style's ruleCount serves as the fill cursor of the second pass.
  const auto eachRuleOfEachStyle = [this](auto&& visit) {
    for (std::size_t r = 0; r < rules_.size(); ++r)
      for (const Selector& selector : selectorsOf(rules_[r]))
        visit(styles_[selector.style], static_cast<std::uint32_t>(r));
  };
  eachRuleOfEachStyle([](Style& style, std::uint32_t) { ++style.ruleCount; });
  std::uint32_t offset = 0;
  for (Style& style : styles_) {
    style.firstRule = offset;
    offset += style.ruleCount;
    style.ruleCount = 0;
  }
  styleRules_.resize(offset);
  eachRuleOfEachStyle(
      [this](Style& style, std::uint32_t rule) { styleRules_[style.firstRule + style.ruleCount++] = rule; });
}

std::optional<StyleId> Stylesheet::styleNamed(std::string_view name) const {
  if (index_.empty()) return std::nullopt;
  const std::uint32_t hash = hashName(name);
  const std::size_t mask = index_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint64_t entry = index_[s];
    if (entry == 0) return std::nullopt;
    if (hashOf(entry) == hash && styles_[idOf(entry)].name == name) return idOf(entry);
  }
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

std::vector<const Declaration*> Stylesheet::matchingDeclarations(StyleId id) const {
  std::vector<const Declaration*> found;
  for (std::uint32_t position : rulesOf(id))
    for (const Declaration& declaration : declarationsOf(rules_[position])) found.push_back(&declaration);
  return found;
}

}  // namespace cssfilter::flat
