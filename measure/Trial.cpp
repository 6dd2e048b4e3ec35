/*
 * Times sorting algorithms on copies of one list, and chooses how many sorts a sample needs for
 * the clock to measure it well. RunTrial takes one sample per algorithm through RunSample, which
 * copies, sorts, reads the peak memory and only then checks the output. CalibrateSortsPerSample
 * runs the same samples unchecked, growing them by NextSortsPerSample, and its counts are what
 * RunTrial expects as sortsPerSample, in the same order of algorithms.
 */
#include "measure/Trial.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "sort/OrderCheck.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

// The largest block glibc lets its arenas serve instead of mapping it on its own.
constexpr int kLargestArenaBlock = 32 << 20;

// Fresh copies of the trial's list, one per sort of the sample.
std::vector<TStringList> Copies(const TStringList& input, int32_t sorts) {
  std::vector<TStringList> copies(static_cast<size_t>(sorts));
  for (TStringList& copy : copies) {
    copy.SetCapacity(input.Count());
    copy.AddStrings(input);
  }
  return copies;
}

TrialResult RunSample(const TrialSettings& settings, const SortAlgorithm& algorithm, const TrialList& trial,
                      int32_t sorts) {
  const TStringList& input = *trial.strings;
  // The copies are made before the peak restarts and the clock runs, so that copying is not timed.
  std::vector<TStringList> lists = Copies(input, sorts);
  const SortKey key = KeyOf(algorithm, settings.depth, settings.direction);
  SortRun run;
  run.longest = trial.longest;
  run.stackMargin = settings.stackMargin;
  const bool ownPeak = PeakMemory::Restart();
  const SortTiming sample = TimeSorts(algorithm, lists, key, run);
  // Adding half the divisor rounds to the nearest nanosecond: 1001 ns over 3 sorts give 1002 / 3 =
  // 334, not 333. The peak is read here, before the check below can raise it.
  TrialResult result{{(sample.nanoseconds + sorts / 2) / sorts, sample.milliseconds / sorts},
                     PeakMemory::Bytes(),
                     ownPeak,
                     std::nullopt};
  for (size_t k = 0; settings.check && !result.fault && k < lists.size(); ++k)
    result.fault = FindSortFault(input, lists[k], key, algorithm.stable);
  return result;
}

}  // namespace

// Results come in the order of the algorithms; sortsPerSample is either empty or holds an entry
// for each of them.
std::vector<TrialResult> RunTrial(const TrialSettings& settings,
                                  std::span<const SortAlgorithm* const> algorithms, const TrialList& trial,
                                  std::span<const int32_t> sortsPerSample) {
  std::vector<TrialResult> results;
  for (size_t a = 0; a < algorithms.size(); ++a)
    results.push_back(
        RunSample(settings, *algorithms[a], trial, sortsPerSample.empty() ? 1 : sortsPerSample[a]));
  return results;
}

int32_t NextSortsPerSample(int32_t sorts, int64_t nanoseconds) {
  if (nanoseconds >= kShortestSample) return sorts;
  // One sort of 40'000 ns asks for 35 times as many but gets 10; ten sorts of 400'000 ns then give
  // 3.5, so 35. The floor of 1 ns avoids a division by zero.
  const double growth =
      std::min(10.0, 1.4 * kShortestSample / static_cast<double>(std::max<int64_t>(nanoseconds, 1)));
  const double next = std::ceil(sorts * growth);
  // std::clamp needs its lower bound no higher than its upper one, so a short sample must have
  // fewer than kMostSortsPerSample sorts, as the calibration loop ensures.
  return static_cast<int32_t>(std::clamp<double>(next, sorts + 1.0, kMostSortsPerSample));
}

std::vector<int32_t> CalibrateSortsPerSample(const TrialSettings& settings,
                                             std::span<const SortAlgorithm* const> algorithms,
                                             const TrialList& list) {
  TrialSettings unchecked = settings;
  unchecked.check = false;
  std::vector<int32_t> sorts;
  for (const SortAlgorithm* algorithm : algorithms) {
    int32_t k = 1;
    for (int32_t next = 0; k < kMostSortsPerSample; k = next) {
      // The timing is per sort and rounded, so multiplying by k restores the sample's time to
      // within k / 2 ns.
      const int64_t sample = RunSample(unchecked, *algorithm, list, k).timing.nanoseconds * k;
      next = NextSortsPerSample(k, sample);
      if (next == k) break;
    }
    sorts.push_back(k);
  }
  return sorts;
}

unsigned ThreadsGiven(const SortAlgorithm& algorithm) {
  return algorithm.sortOnThreads ? AvailableCores() : 1;
}

void KeepAllocatorMemoryBetweenTrials() {
  // Setting either threshold also stops glibc from adjusting them by itself. They hold for the
  // whole process.
  mallopt(M_MMAP_THRESHOLD, kLargestArenaBlock);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

int32_t SeedFromClock() {
  const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // The remainder lies between 0 and 2^31 - 1, so the cast never yields a negative seed.
  return static_cast<int32_t>(now % (uint64_t{1} << 31));
}

}  // namespace ombrelis
