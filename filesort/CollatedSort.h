#pragma once
// The sort in memory of lines whose order begins with the locale's collation of the whole line or
// of its first key (LineOrder::CollatesByPrefix), stable. The collation prefix (keys/CollationPrefix.h)
// of each line's text is made once, in parallel; a parallel sample sort then orders the lines by
// prefix, the lines whose prefixes tie by the next 16 bytes of their weights, and only the lines
// still tied are compared in full (the order's own comparison).

#include <cstddef>

#include "keys/LineOrder.h"
#include "strings/StringList.h"

namespace ombrelis {

// Whether SortCollated serves order: see LineOrder::CollatesByPrefix.
bool SortsCollated(const LineOrder& order);

// Where the sort changes its way. The defaults are measured; the tests lower them so that small
// lists reach every way.
struct CollatedSortLimits {
  // Below this many lines, a plain comparison sort: weighing the locale's runs would cost more.
  size_t leastPrefixedLines = 1 << 14;
  // Lines of one chunk that go to the full comparison at once, up to this many: a few calls of
  // strcoll cost less than weighing each line's next chunk.
  size_t mostSettledAtOnce = 8;
};

// On return the list is in order, ties in their input order; threads 0 for every core.
void SortCollated(TStringList& list, const LineOrder& order, unsigned threads,
                  const CollatedSortLimits& limits = {});

}  // namespace ombrelis
