#pragma once
// The value of --algorithm: names of the table's sorts, separated by commas.

#include <string>
#include <string_view>
#include <vector>

#include "measure/Algorithms.h"

namespace ombrelis {

// The algorithms of a --algorithm value, or the option's error.
std::vector<const SortAlgorithm*> AlgorithmsNamed(std::string_view option, std::string_view names);

// The help's section on the names that --algorithm accepts: a heading, then the names separated by
// commas, on indented lines that fit the help's 80 columns.
std::string AlgorithmListHelp();

}  // namespace ombrelis
