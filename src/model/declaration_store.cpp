// The declaration store and the text arena.
#include "model/declaration_store.h"

#include <algorithm>
#include <cstring>

namespace cssfilter::flat {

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

std::uint32_t DeclarationStore::firstChunkFor(std::size_t textBytes) {
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(textBytes / kTextBytesPerDeclaration,
                                                            kFirstChunkDeclarations, kChunkDeclarations));
}

void DeclarationStore::reserve(std::uint32_t declarations) {
  if (!chunks_.empty()) return;
  firstChunkCapacity_ = std::clamp(declarations, kFirstChunkDeclarations, kChunkDeclarations);
  chunks_.push_back(memory_.allocate<Declaration>(firstChunkCapacity_));
}

void DeclarationStore::makeRoom(std::uint32_t& first) {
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
}

}  // namespace cssfilter::flat
