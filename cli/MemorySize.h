#pragma once
// The sort command's memory budget as GNU's --buffer-size writes it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrelis {

// A number with an optional suffix: b for bytes, K (the default), M, G, T, P, E for powers of 1024,
// % for a share of the physical memory. Nothing on error.
std::optional<uint64_t> ParseMemorySize(std::string_view text);

}  // namespace ombrelis
