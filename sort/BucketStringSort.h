#pragma once
// The bucket string sort: a most-significant-character-first distribution sort over 256 buckets, one
// per 8-bit code. It orders the list in place by the unsigned codes of the first depth characters
// (a depth below 1 counts as 1), ascending for direction 1 and descending for any other value, and
// keeps strings that tie over the depth in their input order in both directions.

#include <cstdint>

#include "strings/StringList.h"

namespace ombrelis {

void BucketStringSort(TStringList& list, int32_t depth, uint8_t direction);

}  // namespace ombrelis
