#pragma once
// A bump allocator for short-lived arrays whose lifetimes nest: a scope takes a mark and gives back
// everything allocated after it when it ends. Chunks are kept until the arena goes, so deeper levels
// reuse the memory that earlier ones gave back.

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

class Arena {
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
    return static_cast<T*>(AllocateBytes(count * sizeof(T)));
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

  void* AllocateBytes(size_t bytes);

  std::vector<Chunk> chunks_;
  size_t current_ = 0;  // index of the chunk being filled
  size_t used_ = 0;     // bytes used in that chunk
};
