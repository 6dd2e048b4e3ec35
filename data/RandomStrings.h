#pragma once
// The random test data: strings of letters, an upper-case letter first and lower-case letters after,
// each letter drawn uniformly from the 26 of its case.

#include <cstdint>
#include <memory>
#include <optional>

#include "strings/StringList.h"

namespace ombrelis {

// Gives s the length and fills it; a length of 0 or less leaves it empty.
void MakeRandomString(AnsiString& s, int32_t length);

// A new list of count random strings (none when count is 0 or less), in the order they were made.
// The process-wide generator is reseeded first: from the clock, or from seed for repeatable lists.
// Raises EOutOfMemory before allocating anything when the list cannot fit in memory.
std::unique_ptr<TStringList> NewRandomStringList(int32_t count, int32_t length,
                                                 std::optional<uint64_t> seed = std::nullopt);

}  // namespace ombrelis
