#pragma once
// The sorts a user would pick instead of the bucket string sort, on the same string list and the same
// order: the unsigned bytes of the first depth characters (none when depth is 0 or less), a string
// that ends first coming first (the byte ordering of a sort key), in the key's direction.

#include <cstdint>

#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

void StdSortByPrefix(TStringList& list, const SortKey& key);
void StdStableSortByPrefix(TStringList& list, const SortKey& key);
// Bentley and Sedgewick's three-way radix quicksort: partitions on one character at a time around a
// pivot character, and moves to the next character only within the part equal to the pivot.
void MultikeyQuickSort(TStringList& list, const SortKey& key);
// Boost's hybrid of a radix sort on the characters and a comparison sort for small groups
// (boost::sort::spreadsort::string_sort).
void BoostStringSort(TStringList& list, const SortKey& key);
// std::sort with the parallel execution policy, run by oneTBB on every processor the thread that
// calls it may use, or on a given number of threads, the caller's included.
void ParallelStdSort(TStringList& list, const SortKey& key);
void ParallelStdSortOnThreads(TStringList& list, const SortKey& key, unsigned threads);

// The byte order above: negative, zero or positive as a comes before, ties with or comes after b.
int ComparePrefixBytes(const AnsiString& a, const AnsiString& b, int32_t depth);

}  // namespace ombrelis
