#pragma once
// The sort command's memory budget as GNU's --buffer-size writes it.

#include <cstdint>
#include <string_view>

namespace ombrelis {

struct MemorySize {
  enum class Reading { Bytes, Invalid, TooLarge };
  Reading reading = Reading::Invalid;
  uint64_t bytes = 0;  // when read as Bytes
  bool operator==(const MemorySize&) const = default;
};

// A number, after blanks and a plus sign if any, with an optional suffix: b for bytes, K (the
// default), M, G, T, P, E, Z, Y for powers of 1024, % for a share of the physical memory, which may
// pass 100. A size beyond 2^64 - 1 bytes is too large.
MemorySize ParseMemorySize(std::string_view text);

}  // namespace ombrelis
