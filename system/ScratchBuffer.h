#pragma once
// Room for the characters of one step: on the stack up to kInlineBytes, from the heap beyond, so
// that the usual short texts cost no allocation. The bytes start uninitialised.

#include <cstddef>
#include <cstdlib>

#include "system/Exceptions.h"

namespace ombrelis {

template <size_t kInlineBytes>
class ScratchBuffer {
 public:
  explicit ScratchBuffer(size_t size) : heap_(size > kInlineBytes ? Allocate(size) : nullptr) {}
  ~ScratchBuffer() {
    if (heap_) std::free(heap_);
  }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  char* Data() noexcept { return heap_ ? heap_ : inline_; }

 private:
  static char* Allocate(size_t size) {
    auto* bytes = static_cast<char*>(std::malloc(size));
    if (!bytes) throw EOutOfMemory();
    return bytes;
  }

  char* heap_;
  char inline_[kInlineBytes];
};

}  // namespace ombrelis
