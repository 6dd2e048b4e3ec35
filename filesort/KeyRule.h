#pragma once
// How two lines compare in a sort of lines: by the unsigned bytes of their first depth characters (a
// depth below 1 counting as 1, a prefix that ends first coming first), or by the locale's collation
// of them (no characters at all for a depth below 1); descending swaps the two sides.

#include <cstdint>
#include <limits>
#include <string_view>

namespace ombrelis {

enum class LineOrder { Bytes, Collation };

// The depth that lets the whole line decide.
constexpr int32_t kWholeLine = std::numeric_limits<int32_t>::max();

struct KeyRule {
  LineOrder order = LineOrder::Bytes;
  int32_t depth = kWholeLine;
  uint8_t direction = 1;  // 1 ascending, anything else descending

  // Negative when a comes first, 0 when their keys are equal, positive when b comes first.
  int Compare(std::string_view a, std::string_view b) const;
  // The part of a line that decides.
  std::string_view Key(std::string_view line) const;
};

}  // namespace ombrelis
