#pragma once
// The sort command's engine in the locale as an entry of the algorithm table, so that bench and
// sweep measure it beside the window's routines and the peers, on the same lists: sort(1)'s default
// order of whole lines (the C library's collation of the current locale, ties in their input order)
// through the collation prefixes of CollatedSort.h, or by bytes in the C and POSIX locales. It reads
// the strings' bytes as the locale's own character set; a depth takes their first bytes.

#include <span>

#include "sort/Algorithms.h"

namespace ombrelis {

// The entries that the sort of lines adds to the standard ones: "locale-sort".
std::span<const SortAlgorithm> LineSortAlgorithms();

}  // namespace ombrelis
