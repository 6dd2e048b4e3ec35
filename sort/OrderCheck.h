#pragma once
// Verification of a sort's output against its input: the same strings, each as often (the very same
// string objects, since sorting moves strings without copying them), in the order of the sort's
// own rule, and for a stable sort with tied strings in their input order.

#include <cstdint>
#include <optional>
#include <string>

#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

// What is wrong with output, or nothing when it is a correct result of sorting input by key.
std::optional<std::string> FindSortFault(const TStringList& input, const TStringList& output,
                                         const SortKey& key, bool stable);

}  // namespace ombrelis
