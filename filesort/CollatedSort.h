#pragma once
// The sort in memory of whole lines in the locale's collation, stable. Each line's collation prefix
// (keys/CollationPrefix.h) is made once, in parallel; a parallel sample sort then orders the lines
// by prefix, and only lines whose prefixes tie are compared in full (strcoll, then bytes).

#include "keys/LineOrder.h"
#include "strings/StringList.h"

namespace ombrelis {

// Whether SortCollated serves order: see LineOrder::CollatesWholeLinesOnly.
bool SortsCollated(const LineOrder& order);

// On return the list is in order, ties in their input order; threads 0 for every core.
void SortCollated(TStringList& list, const LineOrder& order, unsigned threads);

}  // namespace ombrelis
