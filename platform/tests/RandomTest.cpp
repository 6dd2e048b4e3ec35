#include "Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Chi-square of counts against a uniform spread; with 25 degrees of freedom, 60 is far beyond the
// 0.01 % tail, so a fair generator practically never fails while a biased one always does.
double ChiSquare(const std::array<int64_t, 26>& counts, int64_t draws) {
  const double expected = static_cast<double>(draws) / 26.0;
  double sum = 0;
  for (int64_t count : counts) sum += (static_cast<double>(count) - expected) * (static_cast<double>(count) - expected) / expected;
  return sum;
}

TEST(RandomTest, DrawsBelow26AreUniform) {
  RandSeed(12345);
  std::array<int64_t, 26> counts{};
  constexpr int64_t kDraws = 2'600'000;
  for (int64_t i = 0; i < kDraws; ++i) {
    const int32_t r = Random(26);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 26);
    ++counts[static_cast<size_t>(r)];
  }
  EXPECT_LT(ChiSquare(counts, kDraws), 60.0);
}

TEST(RandomTest, EveryRangeStaysInBounds) {
  RandSeed(7);
  for (int32_t range : {1, 2, 3, 1000, 65535, 65536, 65537, 1 << 30, INT32_MAX}) {
    for (int i = 0; i < 2000; ++i) {
      const int32_t r = Random(range);
      ASSERT_GE(r, 0) << range;
      ASSERT_LT(r, range) << range;
    }
  }
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-3), 0);
}

TEST(RandomTest, LargeRangesReachTheirUpperHalf) {
  RandSeed(99);
  bool upper = false;
  for (int i = 0; i < 100 && !upper; ++i) upper = Random(INT32_MAX) > INT32_MAX / 2;
  EXPECT_TRUE(upper);
}

TEST(RandomTest, SameSeedSameDrawsOtherSeedOtherDraws) {
  auto draws = [](uint64_t seed) {
    RandSeed(seed);
    std::array<int32_t, 64> values{};
    for (int32_t& value : values) value = Random(26);
    return values;
  };
  EXPECT_EQ(draws(1), draws(1));
  EXPECT_NE(draws(1), draws(2));
}

TEST(RandomTest, RandomizeGivesDifferentSequencesOverTime) {
  Randomize();
  const uint64_t first = RandomGenerator.Next64();
  Randomize();
  const uint64_t second = RandomGenerator.Next64();
  EXPECT_NE(first, second);
}

}  // namespace
