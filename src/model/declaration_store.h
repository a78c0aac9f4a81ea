// Where the flat style sheet keeps its declarations, in the call's arena: each a property
// and its value text packed in 16 bytes, in chunks that never move; and the value texts the
// reader composes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/import_arena.h"
#include "vocabulary/vocabulary.h"

namespace cssfilter::flat {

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
  void append(std::uint32_t& first, const Declaration& declaration) {
    // Inline, as every declaration is appended; room is made only at the end of a chunk.
    if ((end_ == firstChunkCapacity_ && end_ < kChunkDeclarations) || end_ % kChunkDeclarations == 0)
      makeRoom(first);
    (*this)[end_++] = declaration;
  }
  // Whether positions `a` and `b` are in the same chunk.
  static bool inOneChunk(std::uint32_t a, std::uint32_t b) {
    return a / kChunkDeclarations == b / kChunkDeclarations;
  }
  // Forgets the declarations from `end` on.
  void truncate(std::uint32_t end) { end_ = end; }

 private:
  // Grows the first chunk, or starts the next and moves the declarations from `first` there.
  void makeRoom(std::uint32_t& first);

  ImportArena& memory_;
  std::vector<Declaration*> chunks_;  // from memory_
  std::uint32_t end_ = 0;
  std::uint32_t firstChunkCapacity_ = 0;  // of chunks_.front(), while it grows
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

}  // namespace cssfilter::flat
