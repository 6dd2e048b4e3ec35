#include "measure/Trial.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "sort/OrderCheck.h"

namespace ombrelis {

namespace {

// The largest block glibc lets its arenas serve instead of mapping it on its own.
constexpr int kLargestArenaBlock = 32 << 20;

}  // namespace

std::vector<TrialResult> RunTrial(const TrialSettings& settings,
                                  std::span<const SortAlgorithm* const> algorithms, const TrialList& trial) {
  const TStringList* const input = trial.strings.get();
  std::vector<TrialResult> results;
  for (const SortAlgorithm* algorithm : algorithms) {
    TStringList list;
    list.SetCapacity(input->Count());
    list.AddStrings(*input);
    const SortKey key = KeyOf(*algorithm, settings.depth, settings.direction);
    SortRun run;
    run.longest = trial.longest;
    run.stackMargin = settings.stackMargin;
    const bool ownPeak = PeakMemory::Restart();
    TrialResult result{TimeSort(*algorithm, list, key, run), 0, ownPeak, std::nullopt};
    result.peakBytes = PeakMemory::Bytes();
    if (settings.check) result.fault = FindSortFault(*input, list, key, algorithm->stable);
    results.push_back(std::move(result));
  }
  return results;
}

void KeepAllocatorMemoryBetweenTrials() {
  mallopt(M_MMAP_THRESHOLD, kLargestArenaBlock);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

int32_t SeedFromClock() {
  const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  return static_cast<int32_t>(now % (uint64_t{1} << 31));
}

}  // namespace ombrelis
