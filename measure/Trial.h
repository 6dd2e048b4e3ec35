#pragma once
// One trial of a measurement: one list, sorted by each algorithm in turn, each time from a fresh copy
// of the same unsorted list, timing only the sorts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "measure/ListSource.h"
#include "measure/Measurement.h"
#include "sort/Algorithms.h"
#include "sort/SortKey.h"

namespace ombrelis {

struct TrialSettings {
  int32_t depth;  // each algorithm sorts to it by its own ordering
  Direction direction;
  bool check;                           // verify every output
  uint64_t stackMargin = kStackMargin;  // each sort's stack beyond its recursion
};

struct TrialResult {
  SortTiming timing;                 // for one sort: the sample's time over its sorts
  uint64_t peakBytes;                // the process's peak resident memory
  bool peakOfSort;                   // peakBytes counts from the sort's start, not the process's
  std::optional<std::string> fault;  // with check: what is wrong with the output
};

// Each algorithm sorts its sortsPerSample[a] fresh copies of the list (one when none is given),
// timed together as one sample.
std::vector<TrialResult> RunTrial(const TrialSettings& settings,
                                  std::span<const SortAlgorithm* const> algorithms, const TrialList& list,
                                  std::span<const int32_t> sortsPerSample = {});

// The least a timed sample lasts: a sort of a small list takes microseconds, over which reading the
// clock (some tens of nanoseconds) and waking the sort's thread weigh; a sample of a millisecond or
// more keeps the clock's resolution far below 1 % of it. A list that sorts faster is sorted several
// times per sample, each time from a fresh copy, as micro-benchmarks raise their iterations.
constexpr int64_t kShortestSample = 1'000'000;
// The most sorts of one sample: enough for a list that sorts in 10 ns.
constexpr int32_t kMostSortsPerSample = 100'000;

// The sorts of the next sample after one of sorts sorts took nanoseconds: the same when it lasted
// kShortestSample or more; otherwise enough to pass it by 40 %, as the last sample's pace predicts,
// but at most ten times as many, since one short sample predicts poorly, and at most
// kMostSortsPerSample.
int32_t NextSortsPerSample(int32_t sorts, int64_t nanoseconds);

// For each algorithm, the sorts per sample that make its samples of the list last kShortestSample:
// samples that grow as NextSortsPerSample says, until one lasts long enough. None is counted.
std::vector<int32_t> CalibrateSortsPerSample(const TrialSettings& settings,
                                             std::span<const SortAlgorithm* const> algorithms,
                                             const TrialList& list);

// The threads an algorithm is given, its caller's included: every processor the process may run on
// for a sort that runs on several threads, one for the others.
unsigned ThreadsGiven(const SortAlgorithm& algorithm);

// Each sort runs on a thread of its own, whose arena glibc would otherwise hand back to the system
// after each sort and fill again with fresh pages at the next: a cost of the measurement, not of
// the sort. Keeping freed memory makes every trial find the allocator as a long-running program has it.
void KeepAllocatorMemoryBetweenTrials();

// A seed taken from the clock, for measurements that are not asked to be repeatable. It lies within
// what --seed accepts, so that a run can be repeated with the seed it reports.
int32_t SeedFromClock();

}  // namespace ombrelis
