#pragma once
// A bump allocator for short-lived arrays whose lifetimes nest: a scope takes a mark and gives back
// everything allocated after it when it ends. Chunks are kept until the arena goes, so deeper levels
// reuse the memory that earlier ones gave back. As a memory resource it lets containers live there;
// their deallocations do nothing and the memory returns when the enclosing scope ends.

#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <vector>

namespace ombrelis {

class Arena : public std::pmr::memory_resource {
 public:
  class Scope {
   public:
    explicit Scope(Arena& arena) : arena_(arena), chunk_(arena.current_), used_(arena.used_) {}
    ~Scope() {
      arena_.current_ = chunk_;
      arena_.used_ = used_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Arena& arena_;
    size_t chunk_;
    size_t used_;
  };

  template <typename T>
  T* Allocate(size_t count) {
    const size_t bytes = (count * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
    if (current_ < chunks_.size() && chunks_[current_].size - used_ >= bytes) [[likely]] {
      void* result = chunks_[current_].bytes.get() + used_;
      used_ += bytes;
      return static_cast<T*>(result);
    }
    return static_cast<T*>(AllocateInNextChunk(bytes));
  }

  template <typename T>
  T* AllocateZeroed(size_t count) {
    T* elements = Allocate<T>(count);
    std::memset(static_cast<void*>(elements), 0, count * sizeof(T));
    return elements;
  }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t size;
  };
  static constexpr size_t kAlignment = alignof(std::max_align_t);
  static constexpr size_t kFirstChunkBytes = 64 * 1024;
  static constexpr size_t kGuardedChunkBytes = 16 << 20;

  void* AllocateInNextChunk(size_t bytes);
  void* do_allocate(size_t bytes, size_t /*alignment*/) override { return Allocate<std::byte>(bytes); }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return static_cast<const std::pmr::memory_resource*>(this) == &other;
  }

  std::vector<Chunk> chunks_;
  size_t current_ = 0;  // index of the chunk being filled
  size_t used_ = 0;     // bytes used in that chunk
};

}  // namespace ombrelis
