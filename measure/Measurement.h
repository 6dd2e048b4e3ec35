#pragma once
// Timing one sort the way the window does, alongside a precise clock, and the memory it needed.

#include <cstdint>
#include <span>

#include "sort/SortRunner.h"

namespace ombrelis {

struct SortTiming {
  int64_t nanoseconds;   // monotonic clock, the sorts alone
  int32_t milliseconds;  // the window's reading: two tick counts, their difference modulo 2^32
};

// Runs the sorts as RunSorts does, each routine on one thread kept on the caller's processor, and
// times them together, as one sample: neither the thread's start nor its end is counted.
SortTiming TimeSorts(const SortAlgorithm& algorithm, std::span<TStringList> lists, const SortKey& key,
                     SortRun run);

// The process's peak resident memory. Where the system allows it, the peak can be brought back to
// the current use, so that each sort's own peak can be read.
class PeakMemory {
 public:
  // Starts a new peak from now on; false when the system keeps only the whole process's peak.
  static bool Restart();
  static uint64_t Bytes();
};

}  // namespace ombrelis
