#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/Random.h"

using namespace ombrelis;

namespace {

// Chi-square of counts against a uniform spread; with 25 degrees of freedom, 60 is far beyond the
// 0.01 % tail, so a fair generator practically never fails while a biased one always does.
double ChiSquare(const std::array<int64_t, 26>& counts, int64_t draws) {
  const double expected = static_cast<double>(draws) / 26.0;
  double sum = 0;
  for (int64_t count : counts)
    sum += (static_cast<double>(count) - expected) * (static_cast<double>(count) - expected) / expected;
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

namespace {

// The draws of n calls of Random(26), each as code 97 + r: what a fill must give from the same state.
std::string DrawOneByOne(size_t n) {
  std::string chars(n, '\0');
  for (char& c : chars) c = static_cast<char>(97 + Random(26));
  return chars;
}

TEST(RandomFillTest, FillGivesTheDrawsOfOneByOneCallsAtEveryLength) {
  // Several fills in a row start at every offset within a block; over this many draws some slices
  // are rejected, in full blocks and in partial ones alike.
  for (uint64_t seed : {1u, 2u, 3u, 42u}) {
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 15u, 16u, 17u, 31u, 33u, 250u, 4001u}) {
      std::string expected;
      RandSeed(seed);
      for (int run = 0; run < 20; ++run) expected += DrawOneByOne(n);
      std::string filled(20 * n, '\0');
      RandSeed(seed);
      for (int run = 0; run < 20; ++run) RandomGenerator.FillBelowSmall(filled.data() + run * n, n, 26, 97);
      ASSERT_EQ(filled, expected) << "seed " << seed << ", length " << n;
      // Both leave the generator at the same place.
      const int32_t afterFill = Random(1 << 30);
      RandSeed(seed);
      DrawOneByOne(20 * n);
      EXPECT_EQ(Random(1 << 30), afterFill) << "length " << n;
    }
  }
}

TEST(RandomFillTest, BlockReductionMatchesOneByOneAndRefusesRejectedSlices) {
  // For 26, Lemire's method rejects exactly the slices whose product with 26 has a low half below
  // 65536 mod 26 = 16, such as 0 and 32768.
  uint16_t slices[TRandomGenerator::kBlockSlices];
  for (int k = 0; k < TRandomGenerator::kBlockSlices; ++k) slices[k] = static_cast<uint16_t>(2521 * k + 1);
  char out[TRandomGenerator::kBlockSlices];
  ASSERT_TRUE(TRandomGenerator::ReduceBlock(slices, 26, 97, out));
  for (int k = 0; k < TRandomGenerator::kBlockSlices; ++k) {
    EXPECT_EQ(out[k], static_cast<char>(97 + (slices[k] * 26u >> 16))) << k;
  }
  for (uint16_t rejectedSlice : {uint16_t{0}, uint16_t{32768}}) {
    for (int k = 0; k < TRandomGenerator::kBlockSlices; ++k) {
      uint16_t withRejected[TRandomGenerator::kBlockSlices];
      std::copy(std::begin(slices), std::end(slices), withRejected);
      withRejected[k] = rejectedSlice;
      EXPECT_FALSE(TRandomGenerator::ReduceBlock(withRejected, 26, 97, out)) << rejectedSlice << " at " << k;
    }
  }
  // The largest accepted low half: 65535 * 26 = 0x19FFE6, low half 0xFFE6.
  slices[5] = 65535;
  ASSERT_TRUE(TRandomGenerator::ReduceBlock(slices, 26, 97, out));
  EXPECT_EQ(out[5], 'z');
}

}  // namespace
