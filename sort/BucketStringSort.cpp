#include "BucketStringSort.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Arena.h"

namespace {

constexpr int kBucketCount = 256;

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
    for (const TStringList& bucket : buckets_) largest = std::max(largest, static_cast<size_t>(bucket.Count()));
    keys_.resize(largest);
    for (int step = 0; step < kBucketCount; ++step) VisitBucket(buckets_[ascending_ ? step : kBucketCount - 1 - step]);
  }

 private:
  void Distribute() {
    for (int32_t i = 0; i < list_.Count(); ++i) {
      const AnsiString& s = list_.Get(i);
      buckets_[s.Length() > 0 ? s.Code(0) : 0].Add(s);
    }
  }

  void VisitBucket(const TStringList& bucket) {
    if (bucket.Count() == 0) return;
    if (AllEqual(bucket) || depth_ == 1) list_.AddStrings(bucket);
    else Refine(bucket, 2);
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

  void Refine(const TStringList& level, int32_t position) {
    const int32_t n = level.Count();
    uint8_t lowest = 255;
    uint8_t highest = 0;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t key = KeyAt(level.Get(i), position);
      keys_[static_cast<size_t>(i)] = key;
      lowest = std::min(lowest, key);
      highest = std::max(highest, key);
    }
    Arena::Scope scope(arena_);
    const int span = highest - lowest + 1;
    auto* counts = arena_.AllocateZeroed<int32_t>(static_cast<size_t>(span));
    auto* indexLists = arena_.AllocateZeroed<IndexList>(static_cast<size_t>(span));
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
    if (count + 1 > indices.capacity) {
      const int32_t capacity = std::max(8, 2 * indices.capacity);
      auto* grown = arena_.Allocate<int32_t>(static_cast<size_t>(capacity));
      if (indices.capacity > 0) std::copy_n(indices.elements, count, grown);
      indices = {grown, capacity};
    }
    indices.elements[count] = index;
  }

  void VisitGroup(const TStringList& level, const IndexList& indices, int32_t count, int32_t position) {
    if (count == 0) return;
    if (count == 1) {
      list_.Add(level.Get(indices.elements[1]));
      return;
    }
    TStringList group;
    group.SetCapacity(count);
    int32_t longest = 0;
    for (int32_t k = 1; k <= count; ++k) {
      const AnsiString& s = level.Get(indices.elements[k]);
      longest = std::max(longest, s.Length());
      group.Add(s);
    }
    if (position < depth_ && position < longest) Refine(group, position + 1);
    else list_.AddStrings(group);
  }

  TStringList& list_;
  const int32_t depth_;
  const bool ascending_;
  std::vector<TStringList> buckets_;
  std::vector<uint8_t> keys_;
  Arena arena_;
};

}  // namespace

void BucketStringSort(TStringList& list, int32_t depth, uint8_t direction) {
  BucketSort(list, depth, direction).Run();
}
