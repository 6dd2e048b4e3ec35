#include "sort/PrefixQuickSort.h"

#include <algorithm>
#include <string_view>

#include "platform/AnsiCompare.h"
#include "platform/ScratchBuffer.h"
#include "platform/TextBlocks.h"

namespace ombrelis {

namespace {

// A fresh copy of a string's first depth characters: the whole string when depth reaches its length,
// nothing when depth is 0 or below. Copying is part of every comparison's cost, so it is made as
// cheaply as a copy can be: on the stack for the usual lengths.
class PrefixCopy {
 public:
  PrefixCopy(const AnsiString& s, int32_t depth)
      : length_(std::min(static_cast<size_t>(std::max(depth, 0)), s.View().size())), buffer_(length_) {
    CopyText(buffer_.Data(), s.Data(), length_);
  }
  std::string_view View() noexcept { return {buffer_.Data(), length_}; }

 private:
  size_t length_;
  ScratchBuffer<256> buffer_;
};

struct SortContext {
  TStringList& list;
  int32_t depth;
  uint8_t direction;
};

// Negative when item a belongs before item b, zero when their prefixes are equal, positive after.
int32_t ComparePrefixes(const SortContext& sort, int32_t a, int32_t b) {
  PrefixCopy prefixA(sort.list.Get(a), sort.depth);
  PrefixCopy prefixB(sort.list.Get(b), sort.depth);
  return sort.direction == 1 ? AnsiCompareStr(prefixA.View(), prefixB.View())
                             : AnsiCompareStr(prefixB.View(), prefixA.View());
}

void ExchangeItems(const SortContext& sort, int32_t a, int32_t b) {
  AnsiString itemA = sort.list.Get(a);
  AnsiString itemB = sort.list.Get(b);
  sort.list.Put(a, std::move(itemB));
  sort.list.Put(b, std::move(itemA));
}

// The scans test no bounds: the comparison is consistent, so each stops at the pivot item at the
// latest, or at an item an earlier exchange of this partition put in its way.
void RangeQuickSort(const SortContext& sort, int32_t L, int32_t R) {
  int32_t I = L;
  int32_t J = R;
  // Summed as unsigned so that two large indices cannot overflow into a negative middle.
  int32_t P = static_cast<int32_t>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
  do {
    while (ComparePrefixes(sort, I, P) < 0) ++I;
    while (ComparePrefixes(sort, J, P) > 0) --J;
    if (I <= J) {
      ExchangeItems(sort, I, J);
      // The pivot is held by its index, so it is followed when the exchange moves it.
      if (P == I)
        P = J;
      else if (P == J)
        P = I;
      ++I;
      --J;
    }
  } while (I <= J);
  if (L < J) RangeQuickSort(sort, L, J);
  if (I < R) RangeQuickSort(sort, I, R);
}

}  // namespace

void PrefixQuickSort(TStringList& list, int32_t depth, uint8_t direction) {
  const SortContext sort{list, depth, direction};
  if (list.Count() == 0) return;
  RangeQuickSort(sort, 0, list.Count() - 1);
}

}  // namespace ombrelis
