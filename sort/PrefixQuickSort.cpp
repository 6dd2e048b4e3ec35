#include "sort/PrefixQuickSort.h"

#include <algorithm>
#include <string_view>

#include "strings/TextBlocks.h"
#include "system/ScratchBuffer.h"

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

}  // namespace

void PrefixQuickSort(TStringList& list, int32_t depth, uint8_t direction) {
  PrefixQuickSortTaking<PrefixCopy>(list, depth, direction);
}

}  // namespace ombrelis
