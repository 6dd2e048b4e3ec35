#pragma once
// The sorts a user would pick instead of the bucket string sort, on the same string list and the same
// order: the unsigned bytes of the first depth characters (none when depth is 0 or less), a string
// that ends first coming first. Direction 1 is ascending, any other value descending.

#include <cstdint>

#include "strings/StringList.h"

namespace ombrelis {

void StdSortByPrefix(TStringList& list, int32_t depth, uint8_t direction);
void StdStableSortByPrefix(TStringList& list, int32_t depth, uint8_t direction);
// Bentley and Sedgewick's three-way radix quicksort: partitions on one character at a time around a
// pivot character, and moves to the next character only within the part equal to the pivot.
void MultikeyQuickSort(TStringList& list, int32_t depth, uint8_t direction);
// Boost's hybrid of a radix sort on the characters and a comparison sort for small groups
// (boost::sort::spreadsort::string_sort).
void BoostStringSort(TStringList& list, int32_t depth, uint8_t direction);
// std::sort with the parallel execution policy, run by oneTBB on every processor the thread that
// calls it may use, or on a given number of threads, the caller's included.
void ParallelStdSort(TStringList& list, int32_t depth, uint8_t direction);
void ParallelStdSortOnThreads(TStringList& list, int32_t depth, uint8_t direction, unsigned threads);

// The byte order above: negative, zero or positive as a comes before, ties with or comes after b.
int ComparePrefixBytes(const AnsiString& a, const AnsiString& b, int32_t depth);

}  // namespace ombrelis
