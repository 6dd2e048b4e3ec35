#pragma once
// Sort tests read as lists of plain texts.

#include "testsupport/StringLists.h"

namespace ombrelis {

// The texts as the sort routine leaves them.
template <typename SortRoutine>
Strings SortedBy(SortRoutine sort, const Strings& input, int32_t depth, uint8_t direction) {
  TStringList list = ListOf(input);
  sort(list, depth, direction);
  return TextsOf(list);
}

}  // namespace ombrelis
