#include "filesort/FirstOccurrences.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>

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

// About how many distinct keys the hashes have, from the hashes sampled.
size_t DistinctKeys(std::vector<std::vector<uint32_t>>& sampled) {
  std::vector<uint32_t> all;
  for (const std::vector<uint32_t>& block : sampled) all.insert(all.end(), block.begin(), block.end());
  std::sort(all.begin(), all.end());
  return static_cast<size_t>(std::unique(all.begin(), all.end()) - all.begin()) << kSampleBits;
}

// One slot per key met, shared by the threads: each slot holds a key's hash and the earliest entry
// of that key seen so far, in one word, so that entries of the same key meeting at once settle on
// the earliest without a lock. Open addressing, of a size fixed ahead.
class EarliestOfKeys {
 public:
  explicit EarliestOfKeys(size_t keys)
      : slots_(std::bit_ceil(std::max<size_t>(64, keys * kSlotsPerKey))), mask_(slots_.size() - 1) {
    for (std::atomic<uint64_t>& slot : slots_) slot.store(kEmpty, std::memory_order_relaxed);
  }

  // Counts entry, of that hash, in; false once the table is half full.
  bool Meet(uint32_t hash, uint32_t entry, const std::function<bool(size_t, size_t)>& same) {
    const uint64_t mine = uint64_t{hash} << kHashBits | entry;
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      std::atomic<uint64_t>& slot = slots_[at];
      uint64_t held = slot.load(std::memory_order_acquire);
      if (held == kEmpty) {
        if (2 * used_.fetch_add(1, std::memory_order_relaxed) >= slots_.size()) return false;
        if (slot.compare_exchange_strong(held, mine, std::memory_order_acq_rel)) return true;
        used_.fetch_sub(1, std::memory_order_relaxed);
      }
      if (held >> kHashBits != hash || !same(static_cast<uint32_t>(held), entry)) continue;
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
        const uint64_t held = slots_[at].load(std::memory_order_relaxed);
        if (held != kEmpty) firsts[static_cast<uint32_t>(held)] = 1;
      }
    });
  }

 private:
  std::vector<std::atomic<uint64_t>> slots_;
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
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end && !full.load(std::memory_order_relaxed); ++i) {
      if (!earliest.Meet(hashes[i], static_cast<uint32_t>(i), keys.same)) full = true;
    }
  });
  if (full) return std::nullopt;
  std::vector<char> firsts(count, 0);
  earliest.MarkEarliest(firsts, pool);
  return firsts;
}

}  // namespace ombrelis
