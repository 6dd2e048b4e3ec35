#pragma once
// Summary statistics of a series of measured times.

#include <cstdint>
#include <vector>

namespace ombrelis {

struct Summary {
  double mean = 0;
  double standardDeviation = 0;  // of the sample (n - 1); 0 for a single value
  double median = 0;
  double minimum = 0;
  double maximum = 0;
};

Summary Summarize(std::vector<double> values);

}  // namespace ombrelis
