// The progress line's text: the phase, the share done and the time left at the pace so far.
#include <gtest/gtest.h>

#include "cli/Progress.h"

using namespace ombrelis;

namespace {

TEST(ProgressTest, TheLineTellsThePhaseTheShareAndTheTimeLeft) {
  struct Case {
    double done;
    double elapsed;
    const char* expected;
  };
  const Case cases[] = {
      // Nothing done yet: no pace to predict from.
      {0, 0, "essai 1/4 · 0 %"},
      {0, 12, "essai 1/4 · 0 %"},
      // A quarter in 3 s: 9 s more.
      {0.25, 3, "essai 1/4 · 25 % · reste ≈ 9 s"},
      // The share is rounded down, never announcing 100 % before the end.
      {0.999, 99.9, "essai 1/4 · 99 % · reste ≈ 0 s"},
      {1, 40, "essai 1/4 · 100 % · reste ≈ 0 s"},
      // Minutes and hours.
      {0.5, 62.4, "essai 1/4 · 50 % · reste ≈ 1 min 02 s"},
      {0.1, 400, "essai 1/4 · 10 % · reste ≈ 1 h 00 min"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine("essai 1/4", c.done, c.elapsed), c.expected) << c.done;
}

TEST(ProgressTest, ThePhaseCountsTheWarmUpsThenTheCountedRunsFromOne) {
  EXPECT_EQ(TrialPhase(0, 2, 3), "échauffement 1/2");
  EXPECT_EQ(TrialPhase(1, 2, 3), "échauffement 2/2");
  EXPECT_EQ(TrialPhase(2, 2, 3), "essai 1/3");
  EXPECT_EQ(TrialPhase(4, 2, 3), "essai 3/3");
  EXPECT_EQ(TrialPhase(0, 0, 1), "essai 1/1");
}

TEST(ProgressTest, RemainingTimeIsRoundedToTheSecond) {
  const std::pair<double, const char*> cases[] = {{0.4, "0 s"},         {59.4, "59 s"},
                                                  {59.6, "1 min 00 s"}, {3599, "59 min 59 s"},
                                                  {7380, "2 h 03 min"}, {-3, "0 s"}};
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(RemainingText(seconds), expected) << seconds;
}

}  // namespace
