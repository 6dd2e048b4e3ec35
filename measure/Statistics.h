#pragma once
// Summary statistics of a series of measured times, the outliers among them, the ratio of two
// medians with its uncertainty, and the warning a noisy series deserves.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ombrelis {

// A value is an outlier when its modified z-score, 0.6745 (x − median) / MAD, exceeds this in
// absolute value (Iglewicz and Hoaglin's rule).
constexpr double kOutlierScore = 3.5;
// A series whose standard deviation exceeds this share of its mean is called noisy.
constexpr double kLargeSpread = 0.10;

struct Summary {
  size_t count = 0;
  double mean = 0;
  double standardDeviation = 0;  // of the sample (n - 1); 0 for a single value
  double median = 0;
  double minimum = 0;
  double maximum = 0;
  double medianAbsoluteDeviation = 0;  // the median of |x − median|
  size_t outliers = 0;                 // by the modified z-score
  bool firstIsHighOutlier = false;     // the first value is an outlier above the median
};

Summary Summarize(std::vector<double> values);

// The median of the values; 0 for none.
double Median(std::vector<double> values);

// The modified z-score of each value, (x − median) / (1.4826 × MAD), the denominator estimating the
// standard deviation of normal data. When more than half the values are equal the MAD is 0; the
// mean absolute deviation from the median then stands in, as 1.253314 × mean deviation estimates the
// same. When every value is equal, every score is 0.
std::vector<double> ModifiedZScores(const std::vector<double>& values);

// How many times longer the numerator's median is than the denominator's, with its standard
// uncertainty propagated from those of the two medians. A median's uncertainty is taken as
// 1.2533 σ / √n (its asymptotic standard error for normal data), with σ estimated robustly as for
// the modified z-score, so that outliers do not inflate it. Without uncertainty when a series has
// one value.
struct Ratio {
  double value = 0;
  std::optional<double> uncertainty;
};

Ratio RatioOfMedians(const std::vector<double>& numerator, const std::vector<double>& denominator);

// One line for a series with outliers or a large spread, with what to do about it; nothing for a
// steady series.
std::optional<std::string> NoiseWarning(const Summary& summary);

}  // namespace ombrelis
