#include "bench/BaselineBucketStringSort.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "sort/Arena.h"

namespace ombrelis {

namespace {

constexpr int kBucketCount = 256;
constexpr int32_t kPrefetchDistance = 32;
constexpr int32_t kFirstIndexCapacity = 4;  // element 0, which stays unused, and three indices

// The indices of one level's strings that share a key, in increasing order, in elements 1 to the
// key's count; element 0 is never used. Each append adds one element; the storage behind grows
// geometrically in the arena so that appending stays cheap.
struct IndexList {
  int32_t* elements;
  int32_t capacity;
};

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
    keys_.resize(largest);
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

  uint8_t KeyAt(const AnsiString& s, int32_t position) const {
    if (position > depth_ || s.Length() < position) return 0;
    return s.Code(position - 1);
  }

  void Refine(TStringList& level, int32_t position) {
    const int32_t n = level.Count();
    uint8_t lowest = 255;
    uint8_t highest = 0;
    for (int32_t i = 0; i < n; ++i) {
      // The strings lie far apart in memory; asking for the later ones early overlaps the waits.
      if (i + kPrefetchDistance < n) level.Get(i + kPrefetchDistance).Prefetch();
      const uint8_t key = KeyAt(level.Get(i), position);
      keys_[static_cast<size_t>(i)] = key;
      lowest = std::min(lowest, key);
      highest = std::max(highest, key);
    }
    Arena::Scope scope(arena_);
    const int span = highest - lowest + 1;
    auto* counts = arena_.AllocateZeroed<int32_t>(static_cast<size_t>(span));
    // An index list is set up when its first index arrives, so only the counts start at zero.
    auto* indexLists = arena_.Allocate<IndexList>(static_cast<size_t>(span));
    for (int32_t i = 0; i < n; ++i) {
      const int d = keys_[static_cast<size_t>(i)] - lowest;
      Append(indexLists[d], ++counts[d], i);
    }
    for (int step = 0; step < span; ++step) {
      const int d = ascending_ ? step : span - 1 - step;
      VisitGroup(level, indexLists[d], counts[d], position);
    }
  }

  void Append(IndexList& indices, int32_t count, int32_t index) {
    if (count == 1) {
      indices = {arena_.Allocate<int32_t>(kFirstIndexCapacity), kFirstIndexCapacity};
    } else if (count == indices.capacity) {
      auto* grown = arena_.Allocate<int32_t>(2 * static_cast<size_t>(indices.capacity));
      std::copy_n(indices.elements, count, grown);
      indices = {grown, 2 * indices.capacity};
    }
    indices.elements[count] = index;
  }

  void VisitGroup(TStringList& level, const IndexList& indices, int32_t count, int32_t position) {
    if (count == 0) return;
    if (count == 1) {
      list_.Add(level.Take(indices.elements[1]));
      return;
    }
    Arena::Scope groupScope(arena_);
    TStringList group(&arena_);
    group.SetCapacity(count);
    // Of the group's greatest length only one thing matters: whether it passes this position. Once
    // one string does, the others' lengths are not read, which spares a trip to each string's memory.
    const bool deeperKeysCount = position < depth_;
    bool reachesPastPosition = false;
    for (int32_t k = 1; k <= count; ++k) {
      AnsiString s = level.Take(indices.elements[k]);
      if (deeperKeysCount && !reachesPastPosition) reachesPastPosition = s.Length() > position;
      group.Add(std::move(s));
    }
    if (deeperKeysCount && reachesPastPosition)
      Refine(group, position + 1);
    else
      list_.AddStrings(std::move(group));
  }

  TStringList& list_;
  const int32_t depth_;
  const bool ascending_;
  std::vector<TStringList> buckets_;
  std::vector<uint8_t> keys_;
  Arena arena_;
};

}  // namespace

void BaselineBucketStringSort(TStringList& list, int32_t depth, uint8_t direction) {
  BucketSort(list, depth, direction).Run();
}

}  // namespace ombrelis
