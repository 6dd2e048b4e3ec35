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
  SortTiming timing;
  uint64_t peakBytes;                // the process's peak resident memory
  bool peakOfSort;                   // peakBytes counts from the sort's start, not the process's
  std::optional<std::string> fault;  // with check: what is wrong with the output
};

std::vector<TrialResult> RunTrial(const TrialSettings& settings,
                                  std::span<const SortAlgorithm* const> algorithms, const TrialList& list);

// Each sort runs on a thread of its own, whose arena glibc would otherwise hand back to the system
// after each sort and fill again with fresh pages at the next: a cost of the measurement, not of
// the sort. Keeping freed memory makes every trial find the allocator as a long-running program has it.
void KeepAllocatorMemoryBetweenTrials();

// A seed taken from the clock, for measurements that are not asked to be repeatable. It lies within
// what --seed accepts, so that a run can be repeated with the seed it reports.
int32_t SeedFromClock();

}  // namespace ombrelis
