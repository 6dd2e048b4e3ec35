#pragma once
// Memory for the strings of one list: they are packed into large blocks taken from the system,
// instead of one heap call each. A block counts its living strings and goes back to the system when
// the last one goes, so a string keeps its block as long as it lives, with or without its list.
// One StringBlocks makes strings on one thread; the strings may then be used and released anywhere.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "strings/AnsiString.h"

namespace ombrelis {

class StringBlocks {
 public:
  // The blocks are aligned to their size, so that a string finds its block from its own address.
  static constexpr size_t kBlockBytes = size_t{2} << 20;

  // The most threads that fault a large reservation's pages in while its strings are written.
  static constexpr unsigned kMostHelpers = 3;

  // Huge pages save the system work on large amounts of strings; a block then takes a whole huge
  // page once touched, however few strings it holds, which a small budget of memory cannot afford.
  enum class Pages { Huge, Small };

  // Blocks whose strings have all gone, kept for the next StringBlocks given the same recycler
  // instead of going back to the system. A sort through runs fills about the same memory run after
  // run, and fresh memory costs the kernel a clearing of every page (on a virtual machine, the host a
  // fault as well) each time it is handed out again. It must outlive every string of the
  // StringBlocks given it; the blocks it still holds go back to the system with Release or its end.
  // Only blocks that held strings are kept: a block reserved and never used has no pages yet.
  class Recycler {
   public:
    Recycler() = default;
    ~Recycler() { Release(); }
    Recycler(const Recycler&) = delete;
    Recycler& operator=(const Recycler&) = delete;

    // Gives every block kept so far back to the system.
    void Release() noexcept;
    // Gives one kept block back; false when none was kept.
    bool ReleaseOne() noexcept;
    // What the blocks kept take (their pages, touched or not).
    uint64_t KeptBytes() const noexcept { return kept_.load(std::memory_order_relaxed) * kBlockBytes; }

   private:
    friend class StringBlocks;
    void Keep(char* block) noexcept;
    char* Take() noexcept;  // nullptr when none is kept

    std::mutex mutex_;
    char* first_ = nullptr;  // each kept block starts with the address of the next
    std::atomic<uint64_t> kept_ = 0;
  };

  // expectedBytes: what the strings about to be made take in all (StringBytes each), reserved in one
  // go; 0 when it is not known. helpers: how many threads besides the caller may fault its pages in,
  // when the processors leave room for them. recycler: where the blocks go once their strings have
  // gone, and where new ones are taken from first; none gives them back to the system.
  explicit StringBlocks(uint64_t expectedBytes = 0, unsigned helpers = kMostHelpers,
                        Pages pages = Pages::Huge, Recycler* recycler = nullptr);
  ~StringBlocks();
  StringBlocks(const StringBlocks&) = delete;
  StringBlocks& operator=(const StringBlocks&) = delete;

  // A new string of the given length whose characters are still to be written; empty for 0 or less.
  AnsiString New(int32_t length);
  // A new string holding a copy of the text; EOutOfMemory beyond the longest string there can be.
  AnsiString New(std::string_view text);

  // The bytes a string of this length takes in a block.
  static constexpr size_t StringBytes(int32_t length) noexcept {
    return (sizeof(AnsiString::Rep) + static_cast<size_t>(length) + 1 + kGranule - 1) / kGranule * kGranule;
  }

 private:
  friend class AnsiString;

  struct alignas(64) Block {
    // The living strings, plus kHeld while the block is being filled.
    std::atomic<int64_t> strings;
    Recycler* recycler;  // where the block goes once its strings have gone, or none
  };
  static constexpr size_t kGranule = 8;
  // A longer string takes a heap block of its own, so that a block's unused tail stays small.
  static constexpr size_t kLargestInBlock = 64 << 10;
  static constexpr int64_t kHeld = int64_t{1} << 40;

  static Block* BlockOf(const void* inBlock) noexcept {
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(inBlock) & ~(kBlockBytes - 1));
  }
  // Counts strings of the block as gone; the last one gives the block back.
  static void Drop(Block* block, int64_t strings) noexcept;
  static void ReleaseAll(AnsiString* strings, size_t count) noexcept;

  void StartBlock();
  void LeaveBlock() noexcept;
  void Reserve(uint64_t bytes, bool prefault);
  void Prefault(char* from, char* to);
  void StopPrefaulting() noexcept;

  char* free_ = nullptr;  // the current block's first unused byte
  char* end_ = nullptr;   // the current block's end
  Block* current_ = nullptr;
  int64_t made_ = 0;              // strings made in the current block
  char* reservedNext_ = nullptr;  // blocks taken from the system and not used yet
  char* reservedEnd_ = nullptr;
  uint64_t nextReserve_;
  // Threads that fault a large reservation's pages in while the strings are being written.
  const unsigned mostPrefaulters_;
  const Pages pages_;
  Recycler* const recycler_;
  std::vector<std::thread> prefaulters_;
  std::atomic<bool> stopPrefaulting_ = false;
};

}  // namespace ombrelis
