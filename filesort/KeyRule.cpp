#include "filesort/KeyRule.h"

#include <algorithm>

#include "strings/AnsiCompare.h"

namespace ombrelis {

std::string_view KeyRule::Key(std::string_view line) const {
  const int32_t characters = order == LineOrder::Bytes ? std::max(depth, 1) : std::max(depth, 0);
  return line.substr(0, static_cast<size_t>(characters));
}

int KeyRule::Compare(std::string_view a, std::string_view b) const {
  if (direction != 1) std::swap(a, b);
  const std::string_view keyA = Key(a);
  const std::string_view keyB = Key(b);
  if (order == LineOrder::Collation) return AnsiCompareStr(keyA, keyB);
  return keyA.compare(keyB);  // unsigned bytes, then the shorter first
}

}  // namespace ombrelis
