#include "filesort/CollatedSort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "filesort/KeyedSort.h"
#include "keys/CollationPrefix.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

// Below this many lines one thread sorts: the others would cost more to start than they save.
constexpr size_t kLeastSharedLines = 1 << 14;
// Lines per block of the loops shared among threads.
constexpr size_t kBlock = 1 << 14;
// Buckets of the sample sort per thread, so that the threads even out; samples per bucket, so that
// the buckets do.
constexpr size_t kBucketsPerThread = 8;
constexpr size_t kSamplesPerBucket = 32;
constexpr size_t kMostBuckets = 1 << 12;

// Chunks of the weights looked at before the full comparison settles the ties left.
constexpr size_t kDeepestChunk = 8;

// The line's bytes are held beside its place: the later chunks and the full comparison read them
// for lines scattered over the list, where a look through the list would cost a cache miss more.
struct PrefixedLine {
  CollationPrefix prefix;  // one chunk of the line's first-level weights
  const char* text;
  uint32_t length;
  uint32_t place;
};

// The lines of one text within a run put in byte order: run[begin, end).
struct TextGroup {
  size_t begin;
  size_t end;
};

// Each line goes to the bucket between its splitters, taken from a sorted, evenly spread sample,
// block by block, and the blocks' lines of one bucket follow each other in block order; each bucket
// is then sorted on its own. before must tell any two lines apart.
template <typename Before>
void SampleSort(std::span<PrefixedLine> lines, const Before& before, TaskPool& pool) {
  const size_t buckets = std::min(kMostBuckets, pool.Threads() * kBucketsPerThread);
  std::vector<PrefixedLine> splitters;
  for (size_t i = 0, samples = buckets * kSamplesPerBucket; i < samples; ++i)
    splitters.push_back(lines[lines.size() * i / samples]);
  std::sort(splitters.begin(), splitters.end(), before);
  for (size_t b = 1; b < buckets; ++b) splitters[b - 1] = splitters[b * kSamplesPerBucket];
  splitters.resize(buckets - 1);
  const size_t blocks = (lines.size() + kBlock - 1) / kBlock;
  std::vector<uint16_t> bucketOf(lines.size());
  std::vector<size_t> next(blocks * buckets);
  pool.ParallelFor(blocks, [&](size_t block) {
    for (size_t i = block * kBlock, end = std::min(lines.size(), i + kBlock); i < end; ++i) {
      bucketOf[i] = static_cast<uint16_t>(
          std::upper_bound(splitters.begin(), splitters.end(), lines[i], before) - splitters.begin());
      ++next[block * buckets + bucketOf[i]];
    }
  });
  std::vector<size_t> starts(buckets + 1);
  for (size_t b = 0, start = 0; b < buckets; ++b) {
    starts[b] = start;
    for (size_t block = 0; block < blocks; ++block) start += std::exchange(next[block * buckets + b], start);
    starts[b + 1] = start;
  }
  const auto sorted = std::make_unique_for_overwrite<PrefixedLine[]>(lines.size());
  pool.ParallelFor(blocks, [&](size_t block) {
    for (size_t i = block * kBlock, end = std::min(lines.size(), i + kBlock); i < end; ++i)
      sorted[next[block * buckets + bucketOf[i]]++] = lines[i];
  });
  pool.ParallelFor(buckets, [&](size_t b) {
    PrefixedLine* const begin = sorted.get() + starts[b];
    PrefixedLine* const end = sorted.get() + starts[b + 1];
    std::sort(begin, end, before);
    std::copy(begin, end, lines.begin() + static_cast<ptrdiff_t>(starts[b]));
  });
}

// The lines sorted chunk by chunk of their weights, as a radix sort goes from byte to byte: the
// lines sharing one chunk are sorted by the next, until the weights end or the deepest chunk, and
// the lines still tied then go to the full comparison. Each chunk is compared as 16 bytes, and the
// places break ties, so that equal lines keep their input order.
class ChunkSort {
 public:
  ChunkSort(const TStringList& list, const LineOrder& order, const CollatedSortLimits& limits, TaskPool& pool)
      : list_(list), order_(order), limits_(limits), pool_(pool), prefixes_(CollationPrefixes::Current()) {}

  // The lines in input order with their first chunks, written once, on every thread.
  std::unique_ptr<PrefixedLine[]> FirstChunks() const {
    const size_t count = static_cast<size_t>(list_.Count());
    auto lines = std::make_unique_for_overwrite<PrefixedLine[]>(count);
    pool_.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
      CollationScratch scratch;
      for (size_t i = begin; i < end; ++i) {
        const std::string_view line = list_.Get(static_cast<int32_t>(i)).View();
        lines[i] = {prefixes_.Of(order_.CollatedText(line), scratch), line.data(),
                    static_cast<uint32_t>(line.size()), static_cast<uint32_t>(i)};
      }
    });
    return lines;
  }

  // lines share their weights before the chunk, which each line's prefix holds.
  void Sort(std::span<PrefixedLine> lines, size_t chunk) const {
    const auto before = [&](const PrefixedLine& a, const PrefixedLine& b) {
      if (a.prefix != b.prefix) return (a.prefix < b.prefix) != order_.CollatedDescending();
      return a.place < b.place;
    };
    if (lines.size() < kLeastSharedLines)
      std::sort(lines.begin(), lines.end(), before);
    else
      SampleSort(lines, before, pool_);
    SettleRuns(lines, chunk);
  }

 private:
  void PutChunk(std::span<PrefixedLine> lines, size_t chunk) const {
    const auto put = [&](size_t begin, size_t end) {
      CollationScratch scratch;
      for (size_t i = begin; i < end; ++i)
        lines[i].prefix = prefixes_.Of(order_.CollatedText(LineAt(lines[i])), scratch, chunk);
    };
    if (lines.size() < kBlock) return put(0, lines.size());
    pool_.ParallelForRanges(lines.size(), kBlock, put);
  }

  static std::string_view LineAt(const PrefixedLine& line) { return {line.text, line.length}; }

  // Each run of lines of one chunk settled: on this thread within a small list, else in tasks of
  // about a block of lines, where a large run shares its own work in turn.
  void SettleRuns(std::span<PrefixedLine> lines, size_t chunk) const {
    if (lines.size() < kLeastSharedLines) return SettleEach(lines, chunk);
    size_t batch = 0;
    ForEachRun(lines, [&](size_t, size_t end) {
      if (end - batch < kBlock && end < lines.size()) return;
      pool_.Spawn([this, runs = lines.subspan(batch, end - batch), chunk] { SettleEach(runs, chunk); });
      batch = end;
    });
  }

  void SettleEach(std::span<PrefixedLine> lines, size_t chunk) const {
    ForEachRun(lines, [&](size_t begin, size_t end) { Settle(lines.subspan(begin, end - begin), chunk); });
  }

  // visit(begin, end) for each run of lines with the same chunk, in order.
  template <typename Visit>
  static void ForEachRun(std::span<const PrefixedLine> lines, const Visit& visit) {
    for (size_t begin = 0, end = 0; begin < lines.size(); begin = end) {
      for (end = begin + 1; end < lines.size() && lines[end].prefix == lines[begin].prefix;) ++end;
      visit(begin, end);
    }
  }

  void Settle(std::span<PrefixedLine> run, size_t chunk) const {
    if (run.size() < 2) return;
    if (run.size() <= limits_.mostSettledAtOnce || run.front().prefix.EndsWeights() ||
        chunk + 1 == kDeepestChunk)
      return SettleInFull(run);
    PutChunk(run, chunk + 1);
    Sort(run, chunk + 1);
  }

  // The run in the order of the full comparison, ties by place. Identical lines tie in any
  // collation, and a run whose weights ended often holds copies of a few texts (a word list's
  // repeats): the run is put in byte order first, ties by place, and the full comparison orders one
  // line of each text; the lines of texts it ties then follow one another by place.
  void SettleInFull(std::span<PrefixedLine> run) const {
    std::sort(run.begin(), run.end(), [](const PrefixedLine& a, const PrefixedLine& b) {
      const int bytes = LineAt(a).compare(LineAt(b));
      return bytes != 0 ? bytes < 0 : a.place < b.place;
    });
    thread_local std::vector<TextGroup> groups;
    groups.clear();
    for (size_t begin = 0, end = 0; begin < run.size(); begin = end) {
      for (end = begin + 1; end < run.size() && LineAt(run[end]) == LineAt(run[begin]);) ++end;
      groups.push_back({begin, end});
    }
    if (groups.size() == 1) return;
    const auto compare = [&](const TextGroup& a, const TextGroup& b) {
      return order_.CompareLines(LineAt(run[a.begin]), LineAt(run[b.begin]));
    };
    std::sort(groups.begin(), groups.end(),
              [&](const TextGroup& a, const TextGroup& b) { return compare(a, b) < 0; });
    thread_local std::vector<PrefixedLine> settled;
    settled.clear();
    for (size_t g = 0, next = 0; g < groups.size(); g = next) {
      const size_t from = settled.size();
      for (next = g + 1; next < groups.size() && compare(groups[next - 1], groups[next]) == 0;) ++next;
      for (size_t k = g; k < next; ++k)
        settled.insert(settled.end(), run.begin() + static_cast<ptrdiff_t>(groups[k].begin),
                       run.begin() + static_cast<ptrdiff_t>(groups[k].end));
      if (next - g > 1)
        std::sort(settled.begin() + static_cast<ptrdiff_t>(from), settled.end(),
                  [](const PrefixedLine& a, const PrefixedLine& b) { return a.place < b.place; });
    }
    std::copy(settled.begin(), settled.end(), run.begin());
  }

  const TStringList& list_;
  const LineOrder& order_;
  const CollatedSortLimits& limits_;
  TaskPool& pool_;
  const CollationPrefixes prefixes_;
};

}  // namespace

bool SortsCollated(const LineOrder& order) { return order.CollatesByPrefix(); }

void SortCollated(TStringList& list, const LineOrder& order, unsigned threads,
                  const CollatedSortLimits& limits) {
  const size_t count = static_cast<size_t>(list.Count());
  if (count < limits.leastPrefixedLines) {
    SortKeyedByComparison(list, order, threads);
    return;
  }
  TaskPool pool(threads == 0 ? AvailableCores() : threads);
  const ChunkSort sort(list, order, limits, pool);
  std::unique_ptr<PrefixedLine[]> lines = sort.FirstChunks();
  sort.Sort(std::span(lines.get(), count), 0);
  pool.RunAll();
  std::vector<uint32_t> places(count);
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) places[i] = lines[i].place;
  });
  lines.reset();
  Reorder(list, places, pool);
}

}  // namespace ombrelis
