#pragma once
// The sorts the tools can run, by the names their options use, with what a caller needs to know
// about each: the window's name for the routine, the ordering its output follows, and how deep its
// recursion goes. The window's two routines take the depth and the window's direction byte; their
// entries here take a sort key, as every other routine does.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

// How deep a sort's recursion can go, which sizes the stack it runs on.
enum class Nesting {
  Shallow,       // a few levels per doubling of the count
  PerCharacter,  // one level per character position, up to the depth or the longest string
  PerString,     // one level per string in the worst case
};

struct SortAlgorithm {
  std::string name;   // as given to --algorithm
  std::string label;  // as the result line names it
  // Orders the list by the algorithm's ordering, to the key's depth and in its direction.
  void (*sort)(TStringList& list, const SortKey& key);
  Ordering ordering;
  bool stable;  // strings that tie keep their input order
  Nesting nesting;
  uint32_t bytesPerLevel;  // stack that one level of its recursion takes, at most
  // For a routine that runs on several threads: the same sort on a given number of them, the
  // caller's included; sort itself takes every processor the process may use.
  void (*sortOnThreads)(TStringList& list, const SortKey& key, unsigned threads) = nullptr;
  std::string description = {};  // what the help says of it, in French
  // For a sort that is not stable: the same ordering with ties in their input order, for callers that
  // need them so (a sort of lines asked to keep ties, or the first of each run of equal keys).
  const SortAlgorithm* stableForm = nullptr;
  // For a stable routine that can order one list by the strings of another: list, as long as keys,
  // put in the order the routine gives keys, on a given number of threads; keys left or sorted too.
  void (*sortAlongOnThreads)(TStringList& keys, TStringList& list, const SortKey& key, unsigned threads,
                             AlongKeys keysAfter) = nullptr;
  // For a stable routine that can order a list by levels of strings (SortLevel): the first level
  // decides, the next orders its ties, and so on, on a given number of threads.
  void (*sortByLevelsOnThreads)(TStringList& list, std::span<const SortLevel> levels, unsigned threads) = nullptr;
};

// The key that sorts by the algorithm's own ordering to depth, in direction.
inline SortKey KeyOf(const SortAlgorithm& algorithm, int32_t depth, Direction direction) {
  return {algorithm.ordering, depth, direction};
}

// The sorts every build offers, in the order the help lists them.
std::span<const SortAlgorithm> StandardAlgorithms();

// The sorts one program offers: the standard ones, then those its build carries of its own. Fixed
// once made.
class AlgorithmTable {
 public:
  AlgorithmTable() : AlgorithmTable(std::initializer_list<std::span<const SortAlgorithm>>()) {}
  // The standard ones, then each part of extras in turn.
  explicit AlgorithmTable(std::initializer_list<std::span<const SortAlgorithm>> extras);
  // The algorithm of that name, or nullptr.
  const SortAlgorithm* Find(std::string_view name) const;
  // "a, b, c": the names the options accept.
  std::string Names() const;
  // Every algorithm, in the order the help lists them.
  std::span<const SortAlgorithm* const> All() const { return algorithms_; }

 private:
  std::vector<const SortAlgorithm*> algorithms_;
};

// The room every sort's stack has beyond what its recursion needs: the thread's start, the allocator
// and the library calls below the sort.
constexpr uint64_t kStackMargin = 8 << 20;

// The stack that sorting count strings, the longest of them longest characters, to depth needs, with
// margin bytes beyond the recursion.
uint64_t StackBytesFor(const SortAlgorithm& algorithm, int32_t count, int32_t longest, int32_t depth,
                       uint64_t margin);

// What the recursion of a sort can hold at most, the stack it touches and the arrays of its levels,
// for strings of at most longest characters sorted to depth. A sort that nests per character can go
// one level deep per character of the longest string, up to the depth, and is charged for all of
// them. The others are not: a sort that nests per string reaches its worst case only on rare
// orders of the input, and the stack pages it does not reach cost nothing.
uint64_t RecursionBytesFor(const SortAlgorithm& algorithm, int32_t longest, int32_t depth);

// The memory guard asked, before the sort, for what its recursion can hold; raises EOutOfMemory when
// that cannot fit.
void EnsureRoomForRecursion(const SortAlgorithm& algorithm, int32_t longest, int32_t depth);

}  // namespace ombrelis
