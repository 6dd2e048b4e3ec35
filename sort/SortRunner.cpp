#include "sort/SortRunner.h"

#include <stdexcept>

namespace ombrelis {

const SortAlgorithm& AlgorithmFor(const SortAlgorithm& algorithm, const SortRun& run) {
  if (!run.stable || algorithm.stable) return algorithm;
  if (!algorithm.stableForm) throw std::invalid_argument(algorithm.name + " has no stable form");
  return *algorithm.stableForm;
}

void RunSort(const SortAlgorithm& algorithm, TStringList& list, const SortKey& key, const SortRun& run,
             const AroundSort& around) {
  const SortAlgorithm& chosen = AlgorithmFor(algorithm, run);
  if (key.ordering != chosen.ordering)
    throw std::invalid_argument(chosen.name + " sorts by another ordering");
  EnsureRoomForRecursion(chosen, run.longest, key.depth);
  const std::function<void()> sort = [&] {
    if (chosen.sortOnThreads && run.threads > 0)
      chosen.sortOnThreads(list, key, run.threads);
    else
      chosen.sort(list, key);
  };
  RunWithStack(
      StackBytesFor(chosen, list.Count(), run.longest, key.depth, run.stackMargin),
      [&] {
        if (around)
          around(sort);
        else
          sort();
      },
      chosen.sortOnThreads ? Placement::AnyProcessor : run.placement);
}

}  // namespace ombrelis
