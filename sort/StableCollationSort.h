#pragma once
// The collation order of the prefix QuickSort with ties kept in their input order: a merge sort of
// the strings by the locale's collation of their first depth characters (none when depth is below 1),
// a string's place in the list deciding last. Descending reverses the collation, not the places.

#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

void StableCollationSort(TStringList& list, const SortKey& key);

}  // namespace ombrelis
