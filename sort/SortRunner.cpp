/*
 * Runs a sort on a thread whose stack is sized for the input. Each of the three entry points
 * refuses an unsuitable algorithm first, then asks for the recursion's room, and only then starts
 * the thread, so a refused call leaves the lists untouched. A stack estimate uses the entry count,
 * the longest string and the depth, so run.longest must not understate the strings.
 */
#include "sort/SortRunner.h"

#include <algorithm>
#include <stdexcept>

#include "system/TaskPool.h"

namespace ombrelis {

// The result refers to the argument or to the entry its stableForm points at, so neither may go
// away while it is used.
const SortAlgorithm& AlgorithmFor(const SortAlgorithm& algorithm, const SortRun& run) {
  if (!run.stable || algorithm.stable) return algorithm;
  if (!algorithm.stableForm) throw std::invalid_argument(algorithm.name + " has no stable form");
  return *algorithm.stableForm;
}

void RunSorts(const SortAlgorithm& algorithm, std::span<TStringList> lists, const SortKey& key,
              const SortRun& run, const AroundSort& around) {
  const SortAlgorithm& chosen = AlgorithmFor(algorithm, run);
  // Checked on the chosen form, since that is the routine that will read the key.
  if (key.ordering != chosen.ordering)
    throw std::invalid_argument(chosen.name + " sorts by another ordering");
  EnsureRoomForRecursion(chosen, run.longest, key.depth);
  const std::function<void()> sort = [&] {
    for (TStringList& list : lists) {
      // A thread count of 0 goes to sort, so sortOnThreads is never handed 0.
      if (chosen.sortOnThreads && run.threads > 0)
        chosen.sortOnThreads(list, key, run.threads);
      else
        chosen.sort(list, key);
    }
  };
  // The lists are sorted one after another on the same stack, so the largest sets its size: counts
  // of 10, 500 and 20 give 500.
  int32_t most = 0;
  for (const TStringList& list : lists) most = std::max(most, list.Count());
  RunWithStack(
      StackBytesFor(chosen, most, run.longest, key.depth, run.stackMargin),
      [&] {
        if (around)
          around(sort);
        else
          sort();
      },
      chosen.sortOnThreads ? Placement::AnyProcessor : run.placement);
}

void RunSortAlong(const SortAlgorithm& algorithm, TStringList& keys, TStringList& list, const SortKey& key,
                  const SortRun& run, AlongKeys keysAfter) {
  const SortAlgorithm& chosen = AlgorithmFor(algorithm, run);
  if (key.ordering != chosen.ordering)
    throw std::invalid_argument(chosen.name + " sorts by another ordering");
  if (!chosen.sortAlongOnThreads)
    throw std::invalid_argument(chosen.name + " cannot sort one list along another");
  EnsureRoomForRecursion(chosen, run.longest, key.depth);
  // There is no fallback to sort here, so 0 is turned into a real count first.
  const unsigned threads = run.threads > 0 ? run.threads : AvailableCores();
  RunWithStack(
      StackBytesFor(chosen, keys.Count(), run.longest, key.depth, run.stackMargin),
      [&] { chosen.sortAlongOnThreads(keys, list, key, threads, keysAfter); }, Placement::AnyProcessor);
}

void RunSortByLevels(const SortAlgorithm& algorithm, TStringList& list, std::span<const SortLevel> levels,
                     const SortRun& run) {
  if (!algorithm.sortByLevelsOnThreads)
    throw std::invalid_argument(algorithm.name + " cannot sort by levels");
  // Each level carries its own depth, so the room is asked for without a depth limit.
  EnsureRoomForRecursion(algorithm, run.longest, kWholeLine);
  const unsigned threads = run.threads > 0 ? run.threads : AvailableCores();
  RunWithStack(
      StackBytesFor(algorithm, list.Count(), run.longest, kWholeLine, run.stackMargin),
      [&] { algorithm.sortByLevelsOnThreads(list, levels, threads); }, Placement::AnyProcessor);
}

}  // namespace ombrelis
