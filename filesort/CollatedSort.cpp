#include "filesort/CollatedSort.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "filesort/KeyedSort.h"
#include "keys/CollationPrefix.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

// Below this many lines the comparison sort alone is quicker than weighing the locale's runs.
constexpr size_t kLeastPrefixedLines = 1 << 14;
// Lines per block of the loops shared among threads.
constexpr size_t kBlock = 1 << 14;
// Buckets of the sample sort per thread, so that the threads even out; samples per bucket, so that
// the buckets do.
constexpr size_t kBucketsPerThread = 8;
constexpr size_t kSamplesPerBucket = 32;
constexpr size_t kMostBuckets = 1 << 12;

struct PrefixedLine {
  CollationPrefix prefix;
  uint32_t place;
};

// The order of the lines: by prefix where they differ, else in full, then by place, so that no two
// lines tie and any sort keeps the input order of equal lines.
class CollatedBefore {
 public:
  CollatedBefore(const TStringList& list, const LineOrder& order) : list_(list), order_(order) {}

  bool operator()(const PrefixedLine& a, const PrefixedLine& b) const {
    if (a.prefix != b.prefix) return (a.prefix < b.prefix) != order_.Descending();
    const int full = order_.CompareLines(list_.Get(static_cast<int32_t>(a.place)).View(),
                                         list_.Get(static_cast<int32_t>(b.place)).View());
    return full != 0 ? full < 0 : a.place < b.place;
  }

 private:
  const TStringList& list_;
  const LineOrder& order_;
};

std::vector<PrefixedLine> PrefixedLines(const TStringList& list, TaskPool& pool) {
  const CollationPrefixes prefixes = CollationPrefixes::Current(pool);
  std::vector<PrefixedLine> lines(static_cast<size_t>(list.Count()));
  pool.ParallelFor((lines.size() + kBlock - 1) / kBlock, [&](size_t block) {
    CollationScratch scratch;
    for (size_t i = block * kBlock, end = std::min(lines.size(), i + kBlock); i < end; ++i)
      lines[i] = {prefixes.Of(list.Get(static_cast<int32_t>(i)).View(), scratch), static_cast<uint32_t>(i)};
  });
  return lines;
}

// Every samples-per-bucket'th of a sorted, evenly spread sample: the bounds between buckets.
std::vector<PrefixedLine> Splitters(const std::vector<PrefixedLine>& lines, size_t buckets,
                                    const CollatedBefore& before) {
  const size_t samples = std::min(lines.size(), buckets * kSamplesPerBucket);
  std::vector<PrefixedLine> sample;
  for (size_t i = 0; i < samples; ++i) sample.push_back(lines[lines.size() * i / samples]);
  std::sort(sample.begin(), sample.end(), before);
  std::vector<PrefixedLine> splitters;
  for (size_t b = 1; b < buckets; ++b) splitters.push_back(sample[samples * b / buckets]);
  return splitters;
}

// Each line goes to the bucket between its splitters, block by block, and the blocks' lines of one
// bucket follow each other in block order; each bucket is then sorted on its own.
void SampleSort(std::vector<PrefixedLine>& lines, const CollatedBefore& before, TaskPool& pool) {
  const size_t buckets = std::min(kMostBuckets, pool.Threads() * kBucketsPerThread);
  const std::vector<PrefixedLine> splitters = Splitters(lines, buckets, before);
  const size_t blocks = (lines.size() + kBlock - 1) / kBlock;
  std::vector<uint16_t> bucketOf(lines.size());
  std::vector<size_t> next(blocks * buckets);
  pool.ParallelFor(blocks, [&](size_t block) {
    for (size_t i = block * kBlock, end = std::min(lines.size(), i + kBlock); i < end; ++i) {
      bucketOf[i] = static_cast<uint16_t>(std::upper_bound(splitters.begin(), splitters.end(), lines[i], before) -
                                          splitters.begin());
      ++next[block * buckets + bucketOf[i]];
    }
  });
  std::vector<size_t> starts(buckets + 1);
  for (size_t b = 0, start = 0; b < buckets; ++b) {
    starts[b] = start;
    for (size_t block = 0; block < blocks; ++block) start += std::exchange(next[block * buckets + b], start);
    starts[b + 1] = start;
  }
  std::vector<PrefixedLine> sorted(lines.size());
  pool.ParallelFor(blocks, [&](size_t block) {
    for (size_t i = block * kBlock, end = std::min(lines.size(), i + kBlock); i < end; ++i)
      sorted[next[block * buckets + bucketOf[i]]++] = lines[i];
  });
  lines = {};
  pool.ParallelFor(buckets, [&](size_t b) {
    std::sort(sorted.begin() + static_cast<ptrdiff_t>(starts[b]),
              sorted.begin() + static_cast<ptrdiff_t>(starts[b + 1]), before);
  });
  lines.swap(sorted);
}

}  // namespace

bool SortsCollated(const LineOrder& order) { return order.CollatesWholeLinesOnly(); }

void SortCollated(TStringList& list, const LineOrder& order, unsigned threads) {
  const size_t count = static_cast<size_t>(list.Count());
  if (count < kLeastPrefixedLines) {
    SortKeyedByComparison(list, order, threads);
    return;
  }
  TaskPool pool(threads == 0 ? AvailableCores() : threads);
  std::vector<PrefixedLine> lines = PrefixedLines(list, pool);
  SampleSort(lines, CollatedBefore(list, order), pool);
  std::vector<uint32_t> places(count);
  pool.ParallelFor((count + kBlock - 1) / kBlock, [&](size_t block) {
    for (size_t i = block * kBlock, end = std::min(count, i + kBlock); i < end; ++i) places[i] = lines[i].place;
  });
  lines = {};
  Reorder(list, places, pool);
}

}  // namespace ombrelis
