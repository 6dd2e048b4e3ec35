#include "filesort/FirstOccurrences.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>

namespace ombrelis {

namespace {

// Entries per range of the loops shared among threads.
constexpr size_t kBlock = 1 << 14;
// The same for the loop that fills the hashes' fresh array, whose pages fault in as it goes: ranges
// that cover a good part of a table of pages (2 MB) keep the threads from waiting on one another's
// faults.
constexpr size_t kHashBlock = 1 << 18;
constexpr unsigned kHashBits = 32;
// The hashes whose highest bits are all 0, one in 2^kSampleBits, sample the keys: their distinct
// hashes, that many times over, count the distinct keys about.
constexpr unsigned kSampleBits = 7;
// The table has this many slots for each key the sample counts, and gives up once half full.
constexpr size_t kSlotsPerKey = 4;
constexpr uint64_t kEmpty = UINT64_MAX;
// How far ahead of the entry meeting the table a thread asks for the slot of a later one.
constexpr size_t kPrefetchDistance = 8;

// About how many distinct keys the hashes have, from the hashes sampled.
size_t DistinctKeys(const std::vector<std::vector<uint32_t>>& sampled) {
  std::vector<uint32_t> all;
  for (const std::vector<uint32_t>& block : sampled) all.insert(all.end(), block.begin(), block.end());
  std::sort(all.begin(), all.end());
  return static_cast<size_t>(std::unique(all.begin(), all.end()) - all.begin()) << kSampleBits;
}

// Copies of keys, one after another in chunks that stay where they are until the copies go.
class KeyCopies {
 public:
  // A copy of key that lives as long as this, its length in front.
  const char* Copy(std::string_view key) {
    const size_t bytes = sizeof(uint32_t) + key.size();
    if (bytes > static_cast<size_t>(end_ - free_)) {
      const size_t size = std::max(kChunkBytes, bytes);
      chunks_.push_back(std::make_unique<char[]>(size));
      free_ = chunks_.back().get();
      end_ = free_ + size;
    }
    const char* const copy = free_;
    const auto length = static_cast<uint32_t>(key.size());
    std::memcpy(free_, &length, sizeof length);
    std::memcpy(free_ + sizeof length, key.data(), key.size());
    free_ += bytes;
    return copy;
  }

  static std::string_view Of(const char* copy) {
    uint32_t length = 0;
    std::memcpy(&length, copy, sizeof length);
    return {copy + sizeof length, length};
  }

 private:
  static constexpr size_t kChunkBytes = 64 << 10;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* free_ = nullptr;
  char* end_ = nullptr;
};

// One slot per key met, shared by the threads: each slot holds a key's hash and the earliest entry
// of that key seen so far, in one word, so that entries of the same key meeting at once settle on
// the earliest without a lock; and a copy of the key, which the thread that fills the slot makes
// before it shows the slot's entry (the others wait for it). Open addressing, of a size fixed ahead.
class EarliestOfKeys {
 public:
  explicit EarliestOfKeys(size_t keys)
      : slots_(std::bit_ceil(std::max<size_t>(64, keys * kSlotsPerKey))), mask_(slots_.size() - 1) {
    for (Slot& slot : slots_) slot.held.store(kEmpty, std::memory_order_relaxed);
  }

  // Asks for the slot where an entry of that hash will start looking.
  void Prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

  // Counts entry, of that hash and key, in, a copy of the key made in copies where it is the first;
  // false once the table is half full.
  bool Meet(uint32_t hash, uint32_t entry, std::string_view key, KeyCopies& copies) {
    const uint64_t mine = uint64_t{hash} << kHashBits | entry;
    const uint64_t claimed = uint64_t{hash} << kHashBits | kClaimed;
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      std::atomic<uint64_t>& slot = slots_[at].held;
      uint64_t held = slot.load(std::memory_order_acquire);
      if (held == kEmpty) {
        if (2 * used_.fetch_add(1, std::memory_order_relaxed) >= slots_.size()) return false;
        if (slot.compare_exchange_strong(held, claimed, std::memory_order_acq_rel)) {
          slots_[at].copy = copies.Copy(key);
          slot.store(mine, std::memory_order_release);
          return true;
        }
        used_.fetch_sub(1, std::memory_order_relaxed);
      }
      if (held >> kHashBits != hash) continue;
      while (static_cast<uint32_t>(held) == kClaimed) held = slot.load(std::memory_order_acquire);
      if (KeyCopies::Of(slots_[at].copy) != key) continue;
      while (entry < static_cast<uint32_t>(held) &&
             !slot.compare_exchange_weak(held, mine, std::memory_order_acq_rel)) {
      }
      return true;
    }
  }

  // Marks the earliest entry of each key.
  void MarkEarliest(std::vector<char>& firsts, TaskPool& pool) const {
    pool.ParallelForRanges(slots_.size(), kBlock, [&](size_t begin, size_t end) {
      for (size_t at = begin; at < end; ++at) {
        const uint64_t held = slots_[at].held.load(std::memory_order_relaxed);
        if (held != kEmpty) firsts[static_cast<uint32_t>(held)] = 1;
      }
    });
  }

 private:
  // The entry of a slot whose key is being copied: no entry has it (there are fewer than 2^31).
  static constexpr uint32_t kClaimed = UINT32_MAX;

  // Side by side, so that one read from memory brings both.
  struct Slot {
    std::atomic<uint64_t> held;
    const char* copy;  // of the key
  };

  std::vector<Slot> slots_;
  const size_t mask_;
  std::atomic<size_t> used_ = 0;
};

}  // namespace

std::optional<std::vector<char>> FirstOccurrences(size_t count, const HashedKeys& keys, TaskPool& pool) {
  const std::unique_ptr<uint32_t[]> hashes(new uint32_t[count]);
  std::vector<std::vector<uint32_t>> sampled((count + kHashBlock - 1) / kHashBlock);
  pool.ParallelForRanges(count, kHashBlock, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const uint64_t full = keys.hash(i);
      hashes[i] = static_cast<uint32_t>(full ^ (full >> kHashBits));
      if (hashes[i] >> (kHashBits - kSampleBits) == 0) sampled[begin / kHashBlock].push_back(hashes[i]);
    }
  });
  const size_t distinct = DistinctKeys(sampled);
  if (distinct * kMostDistinctShare > count) return std::nullopt;
  // The sample may count low: a table filled past half gives up, as too many distinct keys would.
  EarliestOfKeys earliest(distinct);
  std::atomic<bool> full = false;
  // Each range's copies, kept until every entry has met the table.
  std::mutex keptMutex;
  std::vector<KeyCopies> kept;
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    KeyCopies copies;
    std::string scratch;
    for (size_t i = begin; i < end && !full.load(std::memory_order_relaxed); ++i) {
      if (i + kPrefetchDistance < end) earliest.Prefetch(hashes[i + kPrefetchDistance]);
      if (!earliest.Meet(hashes[i], static_cast<uint32_t>(i), keys.key(i, scratch), copies)) full = true;
    }
    const std::lock_guard lock(keptMutex);
    kept.push_back(std::move(copies));
  });
  if (full) return std::nullopt;
  std::vector<char> firsts(count, 0);
  earliest.MarkEarliest(firsts, pool);
  return firsts;
}

}  // namespace ombrelis
