/*
 * Times a batch of sorts with two clocks at once and reads the process's peak resident memory from
 * /proc. TimeSorts gives RunSorts a callback that puts the clock readings right around the sorts.
 * A peak covers one stretch of work only if PeakMemory::Restart returned true before it.
 */
#include "measure/Measurement.h"

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <string>

#include "system/Ticks.h"

namespace ombrelis {

SortTiming TimeSorts(const SortAlgorithm& algorithm, std::span<TStringList> lists, const SortKey& key,
                     SortRun run) {
  SortTiming timing{};
  run.placement = Placement::CallersProcessor;
  RunSorts(algorithm, lists, key, run, [&](const std::function<void()>& sort) {
    const uint32_t startTick = GetTickCount();
    const auto start = std::chrono::steady_clock::now();
    sort();
    const auto end = std::chrono::steady_clock::now();
    const uint32_t endTick = GetTickCount();
    timing.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x00000010 it
    // gives 32.
    timing.milliseconds = static_cast<int32_t>(endTick - startTick);
  });
  return timing;
}

bool PeakMemory::Restart() {
  // Writing 5 there sets the peak back to the current resident size (Linux 4.0 and later).
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  // The stream buffers the write, so a refusal by the kernel shows in the stream's state only
  // after this flush.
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
