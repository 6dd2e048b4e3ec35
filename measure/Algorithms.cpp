#include "measure/Algorithms.h"

#include <algorithm>
#include <vector>

#include "platform/MemoryGuard.h"
#include "platform/SysUtils.h"
#include "sort/BucketStringSort.h"
#include "sort/ParallelStringSort.h"
#include "sort/PeerSorts.h"
#include "sort/PrefixQuickSort.h"

namespace ombrelis {

namespace {

// Room beyond the recursion itself: the thread's start, the allocator and the library calls below.
uint64_t stackMargin = 8 << 20;

// The frame sizes below are twice those measured in an optimised build. The address sanitizer
// surrounds every local with guard zones, which makes frames about four times larger; an
// unoptimised build keeps every temporary on the stack.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kFrameGrowth = 8;
#elif !defined(__OPTIMIZE__)
constexpr uint64_t kFrameGrowth = 4;
#else
constexpr uint64_t kFrameGrowth = 1;
#endif

// What one level of a per-character recursion keeps on the heap besides its strings' entries: its
// count array, its index lists and its group's list, at the least.
constexpr uint64_t kArraysPerLevel = 128;

std::vector<SortAlgorithm>& Registry() {
  static std::vector<SortAlgorithm> algorithms = {
      {"ombrelis", "Ombrelis", BucketStringSort, SortOrder::CharacterKeys, true, Nesting::PerCharacter, 512},
      {"quicksort", "QuickSort Recursif", PrefixQuickSort, SortOrder::Collation, false, Nesting::PerString,
       256},
      {"std-sort", "std::sort", StdSortByPrefix, SortOrder::PrefixBytes, false, Nesting::Shallow, 0},
      {"std-stable-sort", "std::stable_sort", StdStableSortByPrefix, SortOrder::PrefixBytes, true,
       Nesting::Shallow, 0},
      {"multikey-quicksort", "Multikey QuickSort", MultikeyQuickSort, SortOrder::PrefixBytes, false,
       Nesting::Shallow, 0},
      {"ombrelis-parallel", "Ombrelis parallèle", ParallelStringSortAllCores, SortOrder::CharacterKeys, true,
       Nesting::Shallow, 0, ParallelStringSort},
  };
  return algorithms;
}

}  // namespace

std::span<const SortAlgorithm> Algorithms() { return Registry(); }

const SortAlgorithm* FindAlgorithm(std::string_view name) {
  const auto& algorithms = Registry();
  const auto found =
      std::find_if(algorithms.begin(), algorithms.end(), [&](const auto& a) { return a.name == name; });
  return found == algorithms.end() ? nullptr : &*found;
}

std::string AlgorithmNames() {
  std::string names;
  for (const SortAlgorithm& algorithm : Registry()) names += (names.empty() ? "" : ", ") + algorithm.name;
  return names;
}

void RegisterAlgorithm(SortAlgorithm algorithm) { Registry().push_back(std::move(algorithm)); }

std::string ResultLine(const SortAlgorithm& algorithm, int32_t count, int32_t length, int32_t milliseconds) {
  const std::string format =
      "%d x %d caractères = %d triés par " + algorithm.label + " en %d ms (Hors affichage du résultat)";
  return Format(format, {count, length, WrappingProduct(count, length), milliseconds});
}

void SetStackMargin(uint64_t bytes) { stackMargin = bytes; }

uint64_t RecursionBytesFor(const SortAlgorithm& algorithm, int32_t longest, int32_t depth) {
  if (algorithm.nesting != Nesting::PerCharacter) return 0;
  const auto levels = static_cast<uint64_t>(std::min(std::max(depth, 1), std::max(longest, 1)));
  return levels * (algorithm.bytesPerLevel * kFrameGrowth + kArraysPerLevel);
}

void EnsureRoomForRecursion(const SortAlgorithm& algorithm, int32_t longest, int32_t depth) {
  EnsureMemoryAvailable(RecursionBytesFor(algorithm, longest, depth));
}

uint64_t StackBytesFor(const SortAlgorithm& algorithm, int32_t count, int32_t longest, int32_t depth) {
  uint64_t levels = 0;
  switch (algorithm.nesting) {
    case Nesting::Shallow: break;
    case Nesting::PerCharacter:
      levels = static_cast<uint64_t>(std::min(std::max(depth, 1), std::max(longest, 1)));
      break;
    case Nesting::PerString: levels = static_cast<uint64_t>(std::max(count, 0)); break;
  }
  return stackMargin + levels * algorithm.bytesPerLevel * kFrameGrowth;
}

}  // namespace ombrelis
