#pragma once
// The prefix QuickSort: a recursive QuickSort over the list's indices that judges two strings by their
// first depth characters alone (none when depth is 0 or below), compared with AnsiCompareStr in the
// user's locale collation. Ascending for direction 1, descending for any other value. It is not
// stable: strings whose prefixes tie may change places, and where prefixes tie the descending order is
// not the reverse of the ascending one.

#include <cstdint>
#include <string_view>
#include <utility>

#include "strings/AnsiCompare.h"
#include "strings/StringList.h"

namespace ombrelis {

// The routine as the window runs it: every comparison takes a fresh copy of each prefix.
void PrefixQuickSort(TStringList& list, int32_t depth, uint8_t direction);

// The same QuickSort, step for step, with the prefixes taken by Prefix: made from a string and the
// depth as Prefix(s, depth), it shows the prefix's characters through View(). Measuring the routine
// against itself with prefixes that are not copied tells what the copies cost.
template <class Prefix>
void PrefixQuickSortTaking(TStringList& list, int32_t depth, uint8_t direction);

namespace prefix_quicksort {

template <class Prefix>
struct Sort {
  TStringList& list;
  int32_t depth;
  uint8_t direction;

  // Negative when item a belongs before item b, zero when their prefixes are equal, positive after.
  int32_t ComparePrefixes(int32_t a, int32_t b) const {
    Prefix prefixA(list.Get(a), depth);
    Prefix prefixB(list.Get(b), depth);
    return direction == 1 ? AnsiCompareStr(prefixA.View(), prefixB.View())
                          : AnsiCompareStr(prefixB.View(), prefixA.View());
  }

  void ExchangeItems(int32_t a, int32_t b) const {
    AnsiString itemA = list.Get(a);
    AnsiString itemB = list.Get(b);
    list.Put(a, std::move(itemB));
    list.Put(b, std::move(itemA));
  }

  // The scans test no bounds: the comparison is consistent, so each stops at the pivot item at the
  // latest, or at an item an earlier exchange of this partition put in its way.
  void Range(int32_t L, int32_t R) const {
    int32_t I = L;
    int32_t J = R;
    // Summed as unsigned so that two large indices cannot overflow into a negative middle.
    int32_t P = static_cast<int32_t>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
    do {
      while (ComparePrefixes(I, P) < 0) ++I;
      while (ComparePrefixes(J, P) > 0) --J;
      if (I <= J) {
        ExchangeItems(I, J);
        // The pivot is held by its index, so it is followed when the exchange moves it.
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) Range(L, J);
    if (I < R) Range(I, R);
  }
};

}  // namespace prefix_quicksort

template <class Prefix>
void PrefixQuickSortTaking(TStringList& list, int32_t depth, uint8_t direction) {
  if (list.Count() == 0) return;
  prefix_quicksort::Sort<Prefix>{list, depth, direction}.Range(0, list.Count() - 1);
}

}  // namespace ombrelis
