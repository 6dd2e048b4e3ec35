#pragma once
// Sort tests read as lists of plain texts.

#include "sort/SortKey.h"
#include "testsupport/StringLists.h"

namespace ombrelis {

// The texts as the sort routine leaves them: one of the window's, given the depth and the window's
// direction byte, or one that takes a sort key.
template <typename SortRoutine>
Strings SortedBy(SortRoutine sort, const Strings& input, int32_t depth, uint8_t direction) {
  TStringList list = ListOf(input);
  sort(list, depth, direction);
  return TextsOf(list);
}

template <typename SortRoutine>
Strings SortedBy(SortRoutine sort, const Strings& input, const SortKey& key) {
  TStringList list = ListOf(input);
  sort(list, key);
  return TextsOf(list);
}

}  // namespace ombrelis
