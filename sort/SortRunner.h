#pragma once
// The one way the programs run a sort of the table: the room its recursion needs asked of the memory
// guard, a thread whose stack fits the worst case of the input at hand, and the routine for the
// threads asked.

#include <cstdint>
#include <functional>
#include <span>

#include "sort/Algorithms.h"
#include "sort/BigStack.h"
#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

struct SortRun {
  int32_t longest = 0;  // the length of the list's longest string, which bounds a recursion per character
  // For a routine that runs on several threads: how many, the caller's counted; 0 for every processor
  // the process may use. A routine on one thread ignores it.
  unsigned threads = 0;
  // Ties must keep their input order: a sort that does not keep them gives way to its stable form.
  bool stable = false;
  uint64_t stackMargin = kStackMargin;  // the stack beyond what the recursion needs
  // Where a routine on one thread runs; one with threads of its own spreads them over the processors,
  // which a thread pinned to one would hand down to them, and runs anywhere.
  Placement placement = Placement::AnyProcessor;
};

// What runs on the sort's thread in place of the sort alone, calling it once: a clock, for instance,
// which then times the sort without the thread's start or end.
using AroundSort = std::function<void(const std::function<void()>& sort)>;

// The algorithm that run uses: algorithm itself, or its stable form when run asks for stability.
// Raises std::invalid_argument when neither keeps ties in their input order.
const SortAlgorithm& AlgorithmFor(const SortAlgorithm& algorithm, const SortRun& run);

// Sorts each of lists in turn by algorithm (or its stable form) to key, on the one thread, as one run:
// around sees them all sorted by the one call (a measurement's sample of several copies of a quick
// list). Raises EOutOfMemory when the recursion or its stack cannot fit, std::invalid_argument when
// key's ordering is not the algorithm's; an exception of the routine is raised again here.
void RunSorts(const SortAlgorithm& algorithm, std::span<TStringList> lists, const SortKey& key,
              const SortRun& run, const AroundSort& around = nullptr);

// Sorts list as RunSorts sorts lists.
inline void RunSort(const SortAlgorithm& algorithm, TStringList& list, const SortKey& key, const SortRun& run,
                    const AroundSort& around = nullptr) {
  RunSorts(algorithm, std::span<TStringList>(&list, 1), key, run, around);
}

// Puts list, as long as keys, in the order that algorithm (or its stable form) gives keys to key, as
// RunSort would sort keys, ties in their input order; keys are left as they are or sorted too. Raises
// std::invalid_argument for an algorithm without sortAlongOnThreads, and as RunSort does.
void RunSortAlong(const SortAlgorithm& algorithm, TStringList& keys, TStringList& list, const SortKey& key,
                  const SortRun& run, AlongKeys keysAfter);

// Puts list in the order that algorithm gives its levels, ties in their input order, on run's
// threads. Raises std::invalid_argument for an algorithm without sortByLevelsOnThreads.
void RunSortByLevels(const SortAlgorithm& algorithm, TStringList& list, std::span<const SortLevel> levels,
                     const SortRun& run);

}  // namespace ombrelis
