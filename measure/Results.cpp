/*
 * Derives from stored runs the figures that reports need: times as doubles, the seed of a run,
 * comparisons of medians and the value a sweep varied.
 */
#include "measure/Results.h"

namespace ombrelis {

std::vector<double> Nanoseconds(const AlgorithmRuns& runs) {
  std::vector<double> values;
  for (const SortTiming& timing : runs.timings) values.push_back(static_cast<double>(timing.nanoseconds));
  return values;
}

std::optional<int64_t> RunSeed(const BenchParameters& parameters, size_t run) {
  if (!parameters.lists.seed) return std::nullopt;
  // The warm-up lists take the first seeds: with seed 100 and two warm-ups, counted run 0 has seed
  // 102.
  return *parameters.lists.seed + parameters.warmup + static_cast<int64_t>(run);
}

std::vector<Comparison> Comparisons(const std::vector<AlgorithmRuns>& algorithms) {
  std::vector<Comparison> comparisons;
  if (algorithms.empty()) return comparisons;
  const AlgorithmRuns& first = algorithms.front();
  for (size_t k = 1; k < algorithms.size(); ++k) {
    // On equal medians the first algorithm counts as the faster.
    const bool firstFaster = Median(Nanoseconds(first)) <= Median(Nanoseconds(algorithms[k]));
    const AlgorithmRuns& faster = firstFaster ? first : algorithms[k];
    const AlgorithmRuns& slower = firstFaster ? algorithms[k] : first;
    // The comparison points into the caller's vector, which must outlive it and not be resized
    // meanwhile.
    comparisons.push_back({&faster, &slower, RatioOfMedians(Nanoseconds(slower), Nanoseconds(faster))});
  }
  return comparisons;
}

const char* SweepVariableName(SweepVariable variable) {
  switch (variable) {
    case SweepVariable::Count: return "count";
    case SweepVariable::Length: return "length";
    case SweepVariable::Depth: return "depth";
  }
  return "";
}

int32_t SweepPoint::Value(SweepVariable variable) const {
  switch (variable) {
    case SweepVariable::Count: return count;
    // A point without a fixed length gives 0.
    case SweepVariable::Length: return length.value_or(0);
    case SweepVariable::Depth: return depth;
  }
  return 0;
}

}  // namespace ombrelis
