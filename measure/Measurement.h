#pragma once
// Timing one sort the way the window does, alongside a precise clock, and the memory it needed.

#include <cstdint>
#include <span>

#include "measure/Algorithms.h"

namespace ombrelis {

struct SortTiming {
  int64_t nanoseconds;   // monotonic clock, the sorts alone
  int32_t milliseconds;  // the window's reading: two tick counts, their difference modulo 2^32
};

// Sorts each list in turn on a thread whose stack fits the algorithm's worst case for these inputs,
// and times the sorts together, as one sample: neither the thread's start nor its end is counted.
SortTiming TimeSorts(const SortAlgorithm& algorithm, std::span<TStringList> lists, int32_t depth,
                     uint8_t direction, uint64_t stackBytes);

// The process's peak resident memory. Where the system allows it, the peak can be brought back to
// the current use, so that each sort's own peak can be read.
class PeakMemory {
 public:
  // Starts a new peak from now on; false when the system keeps only the whole process's peak.
  static bool Restart();
  static uint64_t Bytes();
};

}  // namespace ombrelis
