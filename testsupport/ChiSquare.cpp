/*
 * Sums each count's squared distance from the even share, divided by that share: 8 and 12 share 10
 * each, giving 0.4 + 0.4 = 0.8.
 */
#include "testsupport/ChiSquare.h"

#include <numeric>

namespace ombrelis {

double ChiSquare(std::span<const int64_t> counts) {
  const auto total = std::accumulate(counts.begin(), counts.end(), int64_t{0});
  const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
  double sum = 0;
  for (int64_t count : counts) {
    const double deviation = static_cast<double>(count) - expected;
    sum += deviation * deviation / expected;
  }
  return sum;
}

}  // namespace ombrelis
