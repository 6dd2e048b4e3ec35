#pragma once
// The value of --algorithm: names of the table's sorts, separated by commas.

#include <string_view>
#include <vector>

#include "measure/Algorithms.h"

namespace ombrelis {

// The algorithms of a --algorithm value, or the option's error.
std::vector<const SortAlgorithm*> AlgorithmsNamed(std::string_view option, std::string_view names);

}  // namespace ombrelis
