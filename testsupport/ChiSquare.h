#pragma once
// Pearson's chi-square check that counts spread evenly, for the random generator's tests.

#include <cstdint>
#include <span>

namespace ombrelis {

// The chi-square statistic of the counts against their total spread evenly over them.
double ChiSquare(std::span<const int64_t> counts);

// For 26 counts (25 degrees of freedom), a statistic beyond the 0.01 % tail: a fair generator
// practically never reaches it, while a biased one always does.
inline constexpr double kChiSquareBoundFor26 = 60.0;

}  // namespace ombrelis
