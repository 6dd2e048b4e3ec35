#include "sort/BucketStringSort.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "sort/Arena.h"

namespace ombrelis {

namespace {

constexpr int kBucketCount = 256;
constexpr int32_t kPrefetchDistance = 32;
// Up to this many strings, a level orders its keys by insertion instead of counting them over the
// key range: a few compares cost less than setting up arrays for every key between the extremes.
constexpr int32_t kSmallLevel = 12;

class BucketSort {
 public:
  BucketSort(TStringList& list, int32_t depth, uint8_t direction)
      : list_(list), depth_(depth), ascending_(direction == 1), buckets_(kBucketCount) {}

  void Run() {
    Distribute();
    list_.Clear();
    size_t largest = 0;
    for (const TStringList& bucket : buckets_)
      largest = std::max(largest, static_cast<size_t>(bucket.Count()));
    keys_ = std::make_unique_for_overwrite<uint8_t[]>(largest);
    for (int step = 0; step < kBucketCount; ++step)
      VisitBucket(buckets_[ascending_ ? step : kBucketCount - 1 - step]);
  }

 private:
  void Distribute() {
    const int32_t n = list_.Count();
    for (int32_t i = 0; i < n; ++i) {
      if (i + kPrefetchDistance < n) list_.Get(i + kPrefetchDistance).Prefetch();
      const AnsiString& s = list_.Get(i);
      const uint8_t key = s.Length() > 0 ? s.Code(0) : 0;
      buckets_[key].Add(list_.Take(i));
    }
  }

  void VisitBucket(TStringList& bucket) {
    if (bucket.Count() == 0) return;
    if (AllEqual(bucket) || depth_ == 1)
      list_.AddStrings(std::move(bucket));
    else
      Refine(bucket, 2);
  }

  static bool AllEqual(const TStringList& bucket) {
    for (int32_t i = 0; i + 1 < bucket.Count(); ++i) {
      if (!(bucket.Get(i) == bucket.Get(i + 1))) return false;
    }
    return true;
  }

  // Writes the keys of the level's strings at the position into the key array, and gives the lowest
  // and the highest of them.
  void ReadKeys(const TStringList& level, int32_t position, uint8_t& lowest, uint8_t& highest) {
    const int32_t n = level.Count();
    uint8_t* const keys = keys_.get();
    lowest = 255;
    highest = 0;
    if (position > depth_) {
      std::fill_n(keys, n, 0);
      lowest = highest = 0;
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      // The strings lie far apart in memory; asking for the later ones early overlaps the waits.
      if (i + kPrefetchDistance < n) level.Get(i + kPrefetchDistance).Prefetch();
      const AnsiString& s = level.Get(i);
      const uint8_t key = s.Length() < position ? 0 : s.Code(position - 1);
      keys[i] = key;
      lowest = std::min(lowest, key);
      highest = std::max(highest, key);
    }
  }

  void Refine(TStringList& level, int32_t position) {
    uint8_t lowest;
    uint8_t highest;
    ReadKeys(level, position, lowest, highest);
    if (lowest == highest) {
      // One key: the level's strings are its one group, in their order.
      VisitWholeLevel(level, position);
    } else if (level.Count() <= kSmallLevel) {
      VisitSmallLevel(level, position);
    } else {
      CountAndVisit(level, position, lowest, highest);
    }
  }

  // The count array and the index lists over the keys from the lowest to the highest. Each index list
  // is a slice of one array, in key order, sized by the counts and then filled in index order.
  void CountAndVisit(TStringList& level, int32_t position, uint8_t lowest, uint8_t highest) {
    const int32_t n = level.Count();
    const uint8_t* const keys = keys_.get();
    const int span = highest - lowest + 1;
    Arena::Scope scope(arena_);
    auto* counts = arena_.AllocateZeroed<int32_t>(static_cast<size_t>(span));
    for (int32_t i = 0; i < n; ++i) ++counts[keys[i] - lowest];
    // Where each key's index list ends once filled; while filling, where its next index goes.
    auto* ends = arena_.Allocate<int32_t>(static_cast<size_t>(span));
    int32_t start = 0;
    for (int d = 0; d < span; ++d) {
      ends[d] = start;
      start += counts[d];
    }
    auto* indices = arena_.Allocate<int32_t>(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) indices[ends[keys[i] - lowest]++] = i;
    for (int step = 0; step < span; ++step) {
      const int d = ascending_ ? step : span - 1 - step;
      const int32_t count = counts[d];
      if (count == 1)
        list_.Add(level.Take(indices[ends[d] - 1]));
      else if (count > 1)
        VisitGroup(level, indices + ends[d] - count, count, position);
    }
  }

  // A level of a few strings: its indices ordered by key, ties in index order, in runs of equal keys
  // taken in the direction of the sort. The runs are known before the first is visited, since a
  // group's refinement writes over the key array.
  void VisitSmallLevel(TStringList& level, int32_t position) {
    const int32_t n = level.Count();
    const uint8_t* const keys = keys_.get();
    int32_t order[kSmallLevel];
    for (int32_t i = 0; i < n; ++i) {
      int32_t at = i;
      for (; at > 0 && keys[order[at - 1]] > keys[i]; --at) order[at] = order[at - 1];
      order[at] = i;
    }
    int32_t runEnds[kSmallLevel];
    int32_t runs = 0;
    for (int32_t i = 1; i <= n; ++i) {
      if (i == n || keys[order[i]] != keys[order[i - 1]]) runEnds[runs++] = i;
    }
    for (int32_t step = 0; step < runs; ++step) {
      const int32_t run = ascending_ ? step : runs - 1 - step;
      const int32_t first = run == 0 ? 0 : runEnds[run - 1];
      const int32_t count = runEnds[run] - first;
      if (count == 1)
        list_.Add(level.Take(order[first]));
      else
        VisitGroup(level, order + first, count, position);
    }
  }

  void VisitGroup(TStringList& level, const int32_t* indices, int32_t count, int32_t position) {
    Arena::Scope groupScope(arena_);
    TStringList group(&arena_);
    group.SetCapacity(count);
    // Of the group's greatest length only one thing matters: whether it passes this position. Once
    // one string does, the others' lengths are not read, which spares a trip to each string's memory.
    const bool deeperKeysCount = position < depth_;
    bool reachesPastPosition = false;
    for (int32_t k = 0; k < count; ++k) {
      AnsiString s = level.Take(indices[k]);
      if (deeperKeysCount && !reachesPastPosition) reachesPastPosition = s.Length() > position;
      group.Add(std::move(s));
    }
    FinishGroup(group, deeperKeysCount && reachesPastPosition, position);
  }

  // The group of a level whose strings all share one key: all of them, in their order.
  void VisitWholeLevel(TStringList& level, int32_t position) {
    Arena::Scope groupScope(arena_);
    TStringList group(&arena_);
    const bool deeperKeysCount = position < depth_;
    bool reachesPastPosition = false;
    for (int32_t i = 0; deeperKeysCount && !reachesPastPosition && i < level.Count(); ++i)
      reachesPastPosition = level.Get(i).Length() > position;
    group.AddStrings(std::move(level));
    FinishGroup(group, deeperKeysCount && reachesPastPosition, position);
  }

  void FinishGroup(TStringList& group, bool refinable, int32_t position) {
    if (refinable)
      Refine(group, position + 1);
    else
      list_.AddStrings(std::move(group));
  }

  TStringList& list_;
  const int32_t depth_;
  const bool ascending_;
  std::vector<TStringList> buckets_;
  std::unique_ptr<uint8_t[]> keys_;
  Arena arena_;
};

}  // namespace

void BucketStringSort(TStringList& list, int32_t depth, uint8_t direction) {
  BucketSort(list, depth, direction).Run();
}

}  // namespace ombrelis
