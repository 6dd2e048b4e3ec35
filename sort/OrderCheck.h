#pragma once
// Verification of a sort's output against its input: the same strings, each as often (the very same
// string objects, since sorting moves strings without copying them), in the order of the sort's
// own rule, and for a stable sort with tied strings in their input order.

#include <cstdint>
#include <optional>
#include <string>

#include "strings/StringList.h"

namespace ombrelis {

// The orders a sort can promise.
enum class SortOrder {
  CharacterKeys,  // unsigned codes of the first depth positions, a missing character counting as code 0
  PrefixBytes,    // unsigned bytes of the first depth characters, a prefix that ends first coming first
  Collation,      // the locale's collation of the first depth characters (none when depth is below 1)
};

// What is wrong with output, or nothing when it is a correct result of sorting input.
std::optional<std::string> FindSortFault(const TStringList& input, const TStringList& output, SortOrder order,
                                         bool stable, int32_t depth, uint8_t direction);

}  // namespace ombrelis
