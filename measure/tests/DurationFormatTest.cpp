// Times for people: the unit that suits them and the digits their uncertainty makes significant.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "measure/Report.h"

using namespace ombrelis;

namespace {

struct DurationCase {
  double nanoseconds;
  std::optional<double> uncertainty;
  std::string expected;  // the value, then the uncertainty when there is one
};

TEST(DurationFormatTest, UnitFollowsTheValueAndDigitsFollowTheUncertainty) {
  const DurationCase cases[] = {
      // The unit steps at each thousand.
      {999, std::nullopt, "999 ns"},
      {1000, std::nullopt, "1,00 µs"},
      {11'234, std::nullopt, "11,2 µs"},
      {999'499, std::nullopt, "999 µs"},
      {1'000'000, std::nullopt, "1,00 ms"},
      {2'500'000'000, std::nullopt, "2,50 s"},
      {3'600'000'000'000, std::nullopt, "3 600 s"},
      // Two significant digits of the uncertainty fix the decimals of both.
      {11'234, 1012, "11,2 µs ± 1,0 µs"},
      {11'234, 56, "11,234 µs ± 0,056 µs"},
      {22'000'000, 2'000'000, "22,0 ms ± 2,0 ms"},
      {123'456'789, 45'000'000, "123 ms ± 45 ms"},
      {1'234'567'890, 3'000'000, "1,2346 s ± 0,0030 s"},
      // No digit below the clock's nanosecond, however small the uncertainty.
      {5559, 0.4, "5,559 µs ± 0,000 µs"},
      {480, 0.3, "480 ns ± 0 ns"},
      // An uncertainty of 0 says nothing: three significant digits of the value.
      {5559, 0.0, "5,56 µs ± 0,00 µs"},
      {0, std::nullopt, "0 ns"},
  };
  for (const DurationCase& c : cases) {
    const DurationFormat format = DurationFormatFor(c.nanoseconds, c.uncertainty);
    std::string text = FrenchDuration(c.nanoseconds, format);
    if (c.uncertainty) text += " ± " + FrenchDuration(*c.uncertainty, format);
    EXPECT_EQ(text, c.expected) << c.nanoseconds;
  }
}

TEST(DurationFormatTest, ASeriesIsWrittenInItsMediansUnitWithItsDeviationsDigits) {
  const Summary summary = Summarize({900, 1100, 1000, 1050, 950});
  const DurationFormat format = SeriesFormat(summary);
  EXPECT_EQ(std::string(format.unit), "µs");
  EXPECT_EQ(FrenchDuration(summary.minimum, format), "0,900 µs");
  EXPECT_EQ(FrenchDuration(summary.standardDeviation, format), "0,079 µs");
}

}  // namespace
