/*
 * Condenses a series of times into a Summary, compares two series by their medians and words a
 * warning for a noisy one. Outliers and the ratio's uncertainty both rest on RobustSigma, which
 * works from the median so that a few extreme values hardly move it. The mean and standard
 * deviation, by contrast, include the outliers, and NoiseWarning reads both kinds of figure from
 * the Summary.
 */
#include "measure/Statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "measure/Report.h"

namespace ombrelis {

namespace {

// Normal data's standard deviation from its MAD, and from its mean absolute deviation.
constexpr double kSigmaPerMad = 1.4826;
constexpr double kSigmaPerMeanDeviation = 1.253314;
// A median's standard error, in standard deviations of the data, times √n.
constexpr double kMedianErrorFactor = 1.2533;

double MeanOf(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::vector<double> Deviations(const std::vector<double>& values, double centre) {
  std::vector<double> deviations;
  for (const double v : values) deviations.push_back(std::fabs(v - centre));
  return deviations;
}

// A robust estimate of the spread of normal data, in its standard deviations; 0 when all are equal.
double RobustSigma(const std::vector<double>& values, double median) {
  const std::vector<double> deviations = Deviations(values, median);
  const double mad = Median(deviations);
  // For 10, 10, 10, 10, 20 the median is 10 and the MAD 0, so the mean deviation of 2 is used
  // instead, giving about 2.51. The 20 then scores about 3.99 and counts as an outlier.
  if (mad > 0) return kSigmaPerMad * mad;
  return kSigmaPerMeanDeviation * MeanOf(deviations);
}

std::string Plural(size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n > 1 ? "s" : "");
}

}  // namespace

// Takes a copy because it sorts, which leaves the caller's run order intact. An even count
// averages the two middle values: 1, 3, 5, 9 gives 4.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> ModifiedZScores(const std::vector<double>& values) {
  if (values.empty()) return {};
  const double median = Median(values);
  const double sigma = RobustSigma(values, median);
  std::vector<double> scores;
  // A zero sigma means that all values equal the median; dividing would give 0 / 0, which is not a
  // number.
  for (const double v : values) scores.push_back(sigma > 0 ? (v - median) / sigma : 0.0);
  return scores;
}

Summary Summarize(std::vector<double> values) {
  Summary summary;
  if (values.empty()) return summary;
  const std::vector<double> scores = ModifiedZScores(values);
  summary.outliers = static_cast<size_t>(
      std::count_if(scores.begin(), scores.end(), [](double z) { return std::fabs(z) > kOutlierScore; }));
  // Compared without the absolute value: an unusually fast first run is an outlier, but gives no
  // reason for more warm-up. This relies on the scores keeping the order of the runs.
  summary.firstIsHighOutlier = scores.front() > kOutlierScore;
  const size_t n = values.size();
  summary.count = n;
  summary.mean = MeanOf(values);
  double squares = 0;
  for (const double v : values) squares += (v - summary.mean) * (v - summary.mean);
  // A single value would divide by zero here.
  summary.standardDeviation = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
  summary.median = Median(values);
  summary.medianAbsoluteDeviation = Median(Deviations(values, summary.median));
  summary.minimum = *std::min_element(values.begin(), values.end());
  summary.maximum = *std::max_element(values.begin(), values.end());
  return summary;
}

Ratio RatioOfMedians(const std::vector<double>& numerator, const std::vector<double>& denominator) {
  Ratio ratio;
  const double top = Median(numerator);
  const double bottom = Median(denominator);
  // Also catches an empty series, whose median is 0. The ratio then keeps its value of 0 and no
  // uncertainty.
  if (top <= 0 || bottom <= 0) return ratio;
  ratio.value = top / bottom;
  if (numerator.size() < 2 || denominator.size() < 2) return ratio;
  const auto relativeError = [](const std::vector<double>& values, double median) {
    return kMedianErrorFactor * RobustSigma(values, median) / std::sqrt(static_cast<double>(values.size())) /
           median;
  };
  // Relative errors of a quotient add as the root of their squares: 0.03 and 0.04 combine to 0.05,
  // so a ratio of 2 gets an uncertainty of 0.10.
  ratio.uncertainty =
      ratio.value * std::hypot(relativeError(numerator, top), relativeError(denominator, bottom));
  return ratio;
}

std::optional<std::string> NoiseWarning(const Summary& summary) {
  // With a mean of 200 and a standard deviation of 30 the spread is 0.15, above the limit, and is
  // printed as 15 %. A mean of 0 counts as no spread.
  const double spread = summary.mean > 0 ? summary.standardDeviation / summary.mean : 0;
  const bool large = spread > kLargeSpread;
  if (summary.outliers == 0 && !large) return std::nullopt;
  std::string text = "Attention : ";
  if (summary.outliers > 0) {
    text += Plural(summary.outliers, "valeur") + " aberrante" + (summary.outliers > 1 ? "s" : "") + " sur " +
            std::to_string(summary.count) + " (score z modifié au-delà de " + FrenchNumber(kOutlierScore, 1) +
            ")";
  }
  if (large) {
    // The joining " et " appears only when the outliers were mentioned first.
    text += std::string(summary.outliers > 0 ? " et " : "") + "un écart type de " +
            FrenchNumber(spread * 100, 0) + " % de la moyenne";
  }
  text +=
      ". D'autres programmes ou le système ont pu perturber la mesure : fermez les autres programmes "
      "et augmentez --runs";
  if (summary.firstIsHighOutlier) text += " ; le premier essai est nettement plus lent : augmentez --warmup";
  return text + ".";
}

}  // namespace ombrelis
