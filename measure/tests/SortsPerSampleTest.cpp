// How many sorts of fresh copies a timed sample takes, so that it lasts long enough for the clock.
#include <gtest/gtest.h>

#include "measure/Trial.h"

using namespace ombrelis;

namespace {

TEST(SortsPerSampleTest, NextCountPassesTheShortestSampleWithoutLeapingTooFar) {
  struct Case {
    int32_t sorts;
    int64_t nanoseconds;
    int32_t expected;
  };
  const Case cases[] = {
      // Long enough: kept.
      {1, kShortestSample, 1},
      {1, 5 * kShortestSample, 1},
      {37, kShortestSample + 1, 37},
      // 40 % beyond the shortest sample at the pace seen: 1 ms × 1.4 / 0.5 ms = 2.8 → 3 sorts.
      {1, kShortestSample / 2, 3},
      {10, kShortestSample / 2, 28},
      // At most ten times as many at once, however quick the sample.
      {1, 1000, 10},
      {1, 0, 10},
      {200, 1, 2000},
      // Always at least one more while too short, and never beyond the most.
      {10, kShortestSample - 1, 15},
      {kMostSortsPerSample / 2, 10, kMostSortsPerSample},
      {kMostSortsPerSample, 10, kMostSortsPerSample},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextSortsPerSample(c.sorts, c.nanoseconds), c.expected) << c.sorts << " " << c.nanoseconds;
}

TEST(SortsPerSampleTest, ASmallListIsSortedOftenEnoughToFillASampleAndALargeOneOnce) {
  const AlgorithmTable table;
  const SortAlgorithm* const algorithms[] = {table.Find("ombrelis")};
  const TrialSettings settings{250, Direction::Ascending, false};
  const ListSource source(DataKind::Letters, 20);
  const std::vector<int32_t> small = CalibrateSortsPerSample(settings, algorithms, source.ListFor(50, 1));
  ASSERT_EQ(small.size(), 1u);
  EXPECT_GT(small[0], 1);
  // A sample of that many sorts lasts the shortest sample, give or take a busy machine's noise.
  const TrialList list = source.ListFor(50, 1);
  const std::vector<TrialResult> results = RunTrial(settings, algorithms, list, small);
  EXPECT_GE(results[0].timing.nanoseconds * small[0], kShortestSample / 2);
  EXPECT_EQ(CalibrateSortsPerSample(settings, algorithms, source.ListFor(200'000, 1)).at(0), 1);
}

TEST(SortsPerSampleTest, EveryCopyOfASampleIsChecked) {
  // A check that finds nothing wrong in any copy of a sample of several sorts.
  const AlgorithmTable table;
  const SortAlgorithm* const algorithms[] = {table.Find("ombrelis")};
  const ListSource source(DataKind::Letters, 8);
  const int32_t sorts[] = {5};
  const std::vector<TrialResult> results = RunTrial({250, Direction::Descending, true}, algorithms, source.ListFor(30, 2), sorts);
  EXPECT_FALSE(results.at(0).fault.has_value());
}

}  // namespace
