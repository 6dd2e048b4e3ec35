#include "sort/Arena.h"

#include <algorithm>

#include "system/MemoryGuard.h"

namespace ombrelis {

void* Arena::AllocateInNextChunk(size_t bytes) {
  for (++current_; current_ < chunks_.size(); ++current_) {
    if (chunks_[current_].size >= bytes) {
      used_ = bytes;
      return chunks_[current_].bytes.get();
    }
  }
  const size_t size = std::max(bytes, chunks_.empty() ? kFirstChunkBytes : 2 * chunks_.back().size);
  // A deep recursion takes chunk after chunk, each twice the last; the large ones are asked of the
  // memory guard, so that running short gives EOutOfMemory rather than a process the system kills.
  if (size >= kGuardedChunkBytes) EnsureMemoryAvailable(size);
  chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
  current_ = chunks_.size() - 1;
  used_ = bytes;
  return chunks_.back().bytes.get();
}

}  // namespace ombrelis
