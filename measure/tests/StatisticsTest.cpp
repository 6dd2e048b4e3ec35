#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/Statistics.h"

using namespace ombrelis;

namespace {

// The expected figures below were worked out by hand from the definitions (and checked with a
// separate script), not read from this code's output.

TEST(StatisticsTest, SummaryOfASmallSeries) {
  // Mean 40 / 8 = 5; squared deviations 9+1+1+1+0+0+4+16 = 32, so σ = √(32 / 7).
  const Summary s = Summarize({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_EQ(s.count, 8u);
  EXPECT_DOUBLE_EQ(s.mean, 5.0);
  EXPECT_NEAR(s.standardDeviation, 2.138090, 1e-6);
  EXPECT_DOUBLE_EQ(s.median, 4.5);
  EXPECT_DOUBLE_EQ(s.minimum, 2.0);
  EXPECT_DOUBLE_EQ(s.maximum, 9.0);
  // |x − 4.5| = 2.5 0.5 0.5 0.5 0.5 0.5 2.5 4.5: median 0.5.
  EXPECT_DOUBLE_EQ(s.medianAbsoluteDeviation, 0.5);
  // So σ is estimated at 0.7413: 9 scores 4.5 / 0.7413 = 6.07, while 2 and 7 score ∓3.37.
  EXPECT_EQ(s.outliers, 1u);
}

TEST(StatisticsTest, NoValuesAndOneValue) {
  EXPECT_EQ(Summarize({}).count, 0u);
  const Summary one = Summarize({7});
  EXPECT_DOUBLE_EQ(one.median, 7.0);
  EXPECT_DOUBLE_EQ(one.standardDeviation, 0.0);
  EXPECT_EQ(one.outliers, 0u);
}

struct OutlierCase {
  const char* name;
  std::vector<double> values;
  size_t outliers;
  bool firstIsHighOutlier;
};

class OutlierRuleTest : public ::testing::TestWithParam<OutlierCase> {};

TEST_P(OutlierRuleTest, CountsByTheModifiedZScore) {
  const Summary s = Summarize(GetParam().values);
  EXPECT_EQ(s.outliers, GetParam().outliers);
  EXPECT_EQ(s.firstIsHighOutlier, GetParam().firstIsHighOutlier);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutlierRuleTest,
    ::testing::Values(
        // Median 12, MAD 1: 100 scores 88 / 1.4826 = 59.4; 10 scores −1.35.
        OutlierCase{"FarAbove", {10, 11, 12, 13, 100}, 1, false},
        // The same with the outlier first, as a cold first run would be.
        OutlierCase{"FirstFarAbove", {100, 10, 11, 12, 13}, 1, true},
        // A value below counts as well: −88 / 1.4826.
        OutlierCase{"FarBelow", {-76, 11, 12, 13, 14}, 1, false},
        // Median 12, MAD 1: 17.1 scores 5.1 / 1.4826 = 3.44, just inside; 17.3 scores 3.57.
        OutlierCase{"JustInside", {10, 11, 12, 13, 17.1}, 0, false},
        OutlierCase{"JustOutside", {10, 11, 12, 13, 17.3}, 1, false},
        // MAD 0; mean deviation 4 / 5, so 9 scores 4 / (1.253314 × 0.8) = 3.99.
        OutlierCase{"MostlyEqualWithOneApart", {5, 5, 5, 5, 9}, 1, false},
        // MAD 0; mean deviation 1, so 9 scores 4 / 1.253314 = 3.19.
        OutlierCase{"MostlyEqualWithTwoApart", {5, 5, 5, 6, 9}, 0, false},
        OutlierCase{"AllEqual", {7, 7, 7, 7}, 0, false},
        // Two values each score ±0.5 / (1.4826 × 0.5).
        OutlierCase{"TwoValues", {1, 1000}, 0, false},
        OutlierCase{"TwoFarAboveOfSeven", {10, 10.5, 11, 9.5, 10, 30, 40}, 2, false}),
    [](const ::testing::TestParamInfo<OutlierCase>& info) { return std::string(info.param.name); });

TEST(StatisticsTest, ModifiedZScoresOfASeries) {
  const std::vector<double> scores = ModifiedZScores({10, 11, 12, 13, 100});
  ASSERT_EQ(scores.size(), 5u);
  EXPECT_NEAR(scores[0], -2 / 1.4826, 1e-9);
  EXPECT_NEAR(scores[2], 0.0, 1e-12);
  EXPECT_NEAR(scores[4], 88 / 1.4826, 1e-9);
}

TEST(StatisticsTest, RatioOfMediansWithItsPropagatedUncertainty) {
  // Medians 22 and 10.5; MADs 2 and 0.5, so σ 2.9652 and 0.7413; the medians' relative
  // uncertainties 1.2533 σ / √3 / median are 0.097527 and 0.051086; 2.095238 × √(sum of squares).
  const Ratio r = RatioOfMedians({20, 22, 24}, {10, 10.5, 11});
  EXPECT_NEAR(r.value, 2.095238, 1e-6);
  ASSERT_TRUE(r.uncertainty);
  EXPECT_NEAR(*r.uncertainty, 0.230679, 1e-5);
}

TEST(StatisticsTest, RatioUncertaintyIsNotInflatedByAnOutlier) {
  // Medians 30.5 and 10. MAD 1 for the first (σ 1.4826), whatever its 50; the second's MAD is 0, so
  // its mean deviation 0.5 gives σ 0.626657. Relative 0.030461 and 0.039270; 3.05 × 0.049698.
  const Ratio r = RatioOfMedians({30, 31, 29, 50}, {10, 10, 10, 12});
  EXPECT_NEAR(r.value, 3.05, 1e-9);
  ASSERT_TRUE(r.uncertainty);
  EXPECT_NEAR(*r.uncertainty, 0.151582, 1e-5);
}

TEST(StatisticsTest, RatioOfSingleRunsHasNoUncertainty) {
  const Ratio r = RatioOfMedians({30}, {10, 11});
  EXPECT_NEAR(r.value, 30 / 10.5, 1e-12);
  EXPECT_FALSE(r.uncertainty);
  const Ratio equal = RatioOfMedians({4, 4, 4}, {2, 2});
  EXPECT_DOUBLE_EQ(equal.value, 2.0);
  ASSERT_TRUE(equal.uncertainty);
  EXPECT_DOUBLE_EQ(*equal.uncertainty, 0.0);
}

TEST(NoiseWarningTest, NotShownForASteadySeries) {
  // Median 100, MAD 1: 102 scores 1.35; σ is 1.1 % of the mean.
  EXPECT_FALSE(NoiseWarning(Summarize({100, 101, 99, 100, 102})));
  EXPECT_FALSE(NoiseWarning(Summarize({5})));
  EXPECT_FALSE(NoiseWarning(Summarize({})));
}

TEST(NoiseWarningTest, ShownForOutliersWithTheRuleAndTheAdvice) {
  const auto warning = NoiseWarning(Summarize({10, 10.5, 11, 9.5, 10, 10.2, 40}));
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("1 valeur aberrante sur 7"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("score z modifié au-delà de 3,5"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("fermez les autres programmes"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("--runs"), std::string::npos) << *warning;
  EXPECT_EQ(warning->find("--warmup"), std::string::npos) << *warning;
}

TEST(NoiseWarningTest, ShownForALargeSpreadWithoutOutliers) {
  // Mean 12, σ = √(16 / 3) = 2.31, 19 % of the mean; every |x − 12| is 2, so no outlier.
  const auto warning = NoiseWarning(Summarize({10, 14, 10, 14}));
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("un écart type de 19 % de la moyenne"), std::string::npos) << *warning;
  EXPECT_EQ(warning->find("aberrante"), std::string::npos) << *warning;
}

TEST(NoiseWarningTest, ASlowFirstRunAsksForWarmUp) {
  const auto warning = NoiseWarning(Summarize({150, 100, 101, 99, 100, 100}));
  ASSERT_TRUE(warning);
  // Median 100, MAD 0.5: 150 scores 67, 101 only 1.35.
  EXPECT_NE(warning->find("1 valeur aberrante sur 6"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("--warmup"), std::string::npos) << *warning;
}

}  // namespace
