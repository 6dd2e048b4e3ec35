#pragma once
// The bucket string sort as it was before its bookkeeping was made lighter, kept to measure the new
// one against on the same strings in the same run.

#include <cstdint>

#include "platform/StringList.h"

namespace ombrelis {

void BaselineBucketStringSort(TStringList& list, int32_t depth, uint8_t direction);

}  // namespace ombrelis
