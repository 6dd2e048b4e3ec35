/*
 * The strings are sorted in a separate vector and then moved back over the same places, so the
 * list keeps its count throughout.
 */
#include "sort/StableCollationSort.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "strings/AnsiCompare.h"

namespace ombrelis {

void StableCollationSort(TStringList& list, const SortKey& key) {
  std::vector<AnsiString> strings;
  strings.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  const auto before = [&key](const AnsiString& a, const AnsiString& b) {
    const int c = AnsiCompareStr(key.Decisive(a.View()), key.Decisive(b.View()));
    // Descending swaps the strict test instead of reversing the result, so strings that collate
    // equal are neither before nor after each other and keep their input order both ways.
    return key.Ascending() ? c < 0 : c > 0;
  };
  std::stable_sort(strings.begin(), strings.end(), before);
  for (int32_t i = 0; i < list.Count(); ++i) list.Put(i, std::move(strings[static_cast<size_t>(i)]));
}

}  // namespace ombrelis
