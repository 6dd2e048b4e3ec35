#include "measure/Measurement.h"

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

#include "measure/BigStack.h"
#include "system/Ticks.h"

namespace ombrelis {

SortTiming TimeSorts(const SortAlgorithm& algorithm, std::span<TStringList> lists, int32_t depth,
                     uint8_t direction, uint64_t stackBytes) {
  SortTiming timing{};
  RunWithStack(
      stackBytes,
      [&] {
        const uint32_t startTick = GetTickCount();
        const auto start = std::chrono::steady_clock::now();
        for (TStringList& list : lists) algorithm.sort(list, depth, direction);
        const auto end = std::chrono::steady_clock::now();
        const uint32_t endTick = GetTickCount();
        timing.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
        timing.milliseconds = static_cast<int32_t>(endTick - startTick);
      },
      // A routine with threads of its own spreads them over the processors, which a thread pinned to
      // one would hand down to them.
      algorithm.sortOnThreads ? Placement::AnyProcessor : Placement::CallersProcessor);
  return timing;
}

bool PeakMemory::Restart() {
  // Writing 5 there sets the peak back to the current resident size (Linux 4.0 and later).
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.flush();
  return static_cast<bool>(clearRefs);
}

uint64_t PeakMemory::Bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace ombrelis
