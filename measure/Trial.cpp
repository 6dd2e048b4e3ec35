#include "measure/Trial.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "data/RandomStrings.h"
#include "platform/Exceptions.h"
#include "platform/MemoryGuard.h"
#include "sort/OrderCheck.h"

namespace ombrelis {

namespace {

// The largest block glibc lets its arenas serve instead of mapping it on its own.
constexpr int kLargestArenaBlock = 32 << 20;

}  // namespace

std::vector<TrialResult> RunTrial(const TrialSettings& settings,
                                  std::span<const SortAlgorithm* const> algorithms, int64_t seed) {
  const auto input = NewRandomStringList(settings.count, settings.length, static_cast<uint64_t>(seed));
  std::vector<TrialResult> results;
  for (const SortAlgorithm* algorithm : algorithms) {
    TStringList list;
    list.SetCapacity(input->Count());
    list.AddStrings(*input);
    const uint64_t stackBytes = StackBytesFor(*algorithm, list.Count(), std::max(settings.length, 0),
                                              settings.depth, settings.stackMargin);
    EnsureRoomForRecursion(*algorithm, std::max(settings.length, 0), settings.depth);
    const bool ownPeak = PeakMemory::Restart();
    TrialResult result{TimeSort(*algorithm, list, settings.depth, settings.direction, stackBytes), 0, ownPeak,
                       std::nullopt};
    result.peakBytes = PeakMemory::Bytes();
    if (settings.check)
      result.fault = FindSortFault(*input, list, algorithm->order, algorithm->stable, settings.depth,
                                   settings.direction);
    results.push_back(std::move(result));
  }
  return results;
}

void KeepAllocatorMemoryBetweenTrials() {
  mallopt(M_MMAP_THRESHOLD, kLargestArenaBlock);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void EnsureRoomForTrials(int32_t count, int32_t length) {
  // The list, the copy each sort works on, and the sort's own lists of the same strings.
  constexpr uint64_t kSortBytesPerString = 3 * sizeof(AnsiString);
  EnsureMemoryAvailable(StringListFootprintBytes(count, length) +
                        static_cast<uint64_t>(std::max(count, 0)) * kSortBytesPerString);
}

int32_t SeedFromClock() {
  const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  return static_cast<int32_t>(now % (uint64_t{1} << 31));
}

}  // namespace ombrelis
