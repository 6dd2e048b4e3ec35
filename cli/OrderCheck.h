#pragma once
// Verification of a sort's output against its input: the same strings, each as often (the very same
// string objects, since sorting moves strings without copying them), in the order of the algorithm's
// own rule, and for a stable algorithm with tied strings in their input order.

#include <cstdint>
#include <optional>
#include <string>

#include "Algorithms.h"

// What is wrong with output, or nothing when it is a correct result of sorting input.
std::optional<std::string> FindSortFault(const TStringList& input, const TStringList& output,
                                         const SortAlgorithm& algorithm, int32_t depth, uint8_t direction);
