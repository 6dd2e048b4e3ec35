#include "Arena.h"

#include <algorithm>

void* Arena::AllocateBytes(size_t bytes) {
  bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  while (current_ < chunks_.size()) {
    Chunk& chunk = chunks_[current_];
    if (chunk.size - used_ >= bytes) {
      void* result = chunk.bytes.get() + used_;
      used_ += bytes;
      return result;
    }
    ++current_;
    used_ = 0;
  }
  const size_t size = std::max(bytes, chunks_.empty() ? kFirstChunkBytes : 2 * chunks_.back().size);
  chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
  current_ = chunks_.size() - 1;
  used_ = bytes;
  return chunks_.back().bytes.get();
}
