#include "sort/Algorithms.h"

#include <algorithm>

#include "sort/BucketStringSort.h"
#include "sort/ParallelStringSort.h"
#include "sort/PeerSorts.h"
#include "sort/PrefixQuickSort.h"
#include "sort/StableCollationSort.h"
#include "system/MemoryGuard.h"

namespace ombrelis {

namespace {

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

// The window's two routines take the depth and the window's direction byte, as the window hands them.
template <void (*routine)(TStringList&, int32_t, uint8_t)>
void WindowRoutine(TStringList& list, const SortKey& key) {
  routine(list, key.depth, WindowDirection(key.direction));
}

const SortAlgorithm kStableCollationSort = {
    "quicksort-stable",
    "Collation stable",
    StableCollationSort,
    Ordering::Collation,
    true,
    Nesting::Shallow,
    0,
    nullptr,
    "l'ordre du QuickSort de la fenêtre, les égales dans leur ordre d'entrée (std::stable_sort)"};

const SortAlgorithm kStandardAlgorithms[] = {
    {"ombrelis", "Ombrelis", WindowRoutine<BucketStringSort>, Ordering::CharacterCodes, true,
     Nesting::PerCharacter, 512, nullptr,
     "le tri par paquets de la fenêtre : 256 paquets par caractère, stable"},
    {"quicksort", "QuickSort Recursif", WindowRoutine<PrefixQuickSort>, Ordering::Collation, false,
     Nesting::PerString, 256, nullptr,
     "le QuickSort de la fenêtre, qui compare les préfixes dans la collation de la langue",
     &kStableCollationSort},
    {"std-sort", "std::sort", StdSortByPrefix, Ordering::Bytes, false, Nesting::Shallow, 0, nullptr,
     "std::sort de la bibliothèque standard (introsort), par octets"},
    {"std-stable-sort", "std::stable_sort", StdStableSortByPrefix, Ordering::Bytes, true, Nesting::Shallow, 0,
     nullptr, "std::stable_sort (tri fusion), par octets, stable"},
    {"multikey-quicksort", "Multikey QuickSort", MultikeyQuickSort, Ordering::Bytes, false, Nesting::Shallow,
     0, nullptr, "QuickSort à trois voies caractère par caractère (Bentley et Sedgewick)"},
    {"ombrelis-parallel", "Ombrelis parallèle", ParallelStringSortAllCores, Ordering::CharacterCodes, true,
     Nesting::Shallow, 0, ParallelStringSort,
     "le tri par paquets réparti sur tous les processeurs, même ordre qu'ombrelis, stable", nullptr,
     ParallelSortAlong, ParallelSortByLevels},
    {"boost-string-sort", "Boost string_sort", BoostStringSort, Ordering::Bytes, false, Nesting::PerCharacter,
     256, nullptr,
     "boost::sort::spreadsort::string_sort : paquets par caractère, puis comparaisons pour les petits "
     "groupes"},
    {"std-sort-parallel", "std::sort parallèle", ParallelStdSort, Ordering::Bytes, false, Nesting::Shallow, 0,
     ParallelStdSortOnThreads, "std::sort avec std::execution::par, sur tous les processeurs (oneTBB)"},
};

// The levels of a per-character recursion: one per character position, up to the depth or the
// longest string, and at least one.
uint64_t CharacterLevels(int32_t longest, int32_t depth) {
  return static_cast<uint64_t>(std::min(std::max(depth, 1), std::max(longest, 1)));
}

}  // namespace

std::span<const SortAlgorithm> StandardAlgorithms() { return kStandardAlgorithms; }

AlgorithmTable::AlgorithmTable(std::initializer_list<std::span<const SortAlgorithm>> extras) {
  for (const SortAlgorithm& algorithm : StandardAlgorithms()) algorithms_.push_back(&algorithm);
  for (const auto part : extras) {
    for (const SortAlgorithm& algorithm : part) algorithms_.push_back(&algorithm);
  }
}

const SortAlgorithm* AlgorithmTable::Find(std::string_view name) const {
  const auto found = std::find_if(algorithms_.begin(), algorithms_.end(),
                                  [&](const SortAlgorithm* a) { return a->name == name; });
  return found == algorithms_.end() ? nullptr : *found;
}

std::string AlgorithmTable::Names() const {
  std::string names;
  for (const SortAlgorithm* algorithm : algorithms_) names += (names.empty() ? "" : ", ") + algorithm->name;
  return names;
}

uint64_t RecursionBytesFor(const SortAlgorithm& algorithm, int32_t longest, int32_t depth) {
  if (algorithm.nesting != Nesting::PerCharacter) return 0;
  return CharacterLevels(longest, depth) * (algorithm.bytesPerLevel * kFrameGrowth + kArraysPerLevel);
}

void EnsureRoomForRecursion(const SortAlgorithm& algorithm, int32_t longest, int32_t depth) {
  EnsureMemoryAvailable(RecursionBytesFor(algorithm, longest, depth));
}

uint64_t StackBytesFor(const SortAlgorithm& algorithm, int32_t count, int32_t longest, int32_t depth,
                       uint64_t margin) {
  uint64_t levels = 0;
  switch (algorithm.nesting) {
    case Nesting::Shallow: break;
    case Nesting::PerCharacter: levels = CharacterLevels(longest, depth); break;
    case Nesting::PerString: levels = static_cast<uint64_t>(std::max(count, 0)); break;
  }
  return margin + levels * algorithm.bytesPerLevel * kFrameGrowth;
}

}  // namespace ombrelis
