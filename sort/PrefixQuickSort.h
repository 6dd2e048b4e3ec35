#pragma once
// The prefix QuickSort: a recursive QuickSort over the list's indices that judges two strings by their
// first depth characters alone (none when depth is 0 or below), compared with AnsiCompareStr in the
// user's locale collation. Ascending for direction 1, descending for any other value. It is not
// stable: strings whose prefixes tie may change places, and where prefixes tie the descending order is
// not the reverse of the ascending one.

#include <cstdint>

#include "platform/StringList.h"

namespace ombrelis {

void PrefixQuickSort(TStringList& list, int32_t depth, uint8_t direction);

}  // namespace ombrelis
