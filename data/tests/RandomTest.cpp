#include <array>
#include <bitset>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Random.h"
#include "testsupport/ChiSquare.h"

using namespace ombrelis;

namespace {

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
  EXPECT_LT(ChiSquare(counts), kChiSquareBoundFor26);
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
  auto draws = [] {
    Randomize();
    return std::array{Random(INT32_MAX), Random(INT32_MAX)};
  };
  const auto first = draws();
  EXPECT_NE(draws(), first);
}

// A generator of one's own draws what the process-wide one draws from the same seed, and leaves the
// process-wide one where it was.
TEST(RandomTest, AGeneratorOfOnesOwnFollowsTheSameSequenceApart) {
  auto processWide = [](uint64_t seed, bool drawElsewhereMidway) {
    RandSeed(seed);
    std::array<uint32_t, 8> values{};
    for (size_t i = 0; i < values.size(); ++i) {
      if (drawElsewhereMidway && i == values.size() / 2) {
        TRandomGenerator other;
        other.Seed(seed + 1);
        char chars[40];
        other.FillBelowSmall(chars, sizeof chars, 26, 'a');
        other.BelowLarge(1u << 31);
      }
      values[i] = static_cast<uint32_t>(i % 2 ? Random(1 << 30) : Random(26));
    }
    return values;
  };
  EXPECT_EQ(processWide(5, true), processWide(5, false));
  TRandomGenerator own;
  own.Seed(5);
  std::array<uint32_t, 8> values{};
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = i % 2 ? own.BelowLarge(1u << 30) : own.BelowSmall(26);
  EXPECT_EQ(values, processWide(5, false));
}

// Lists made with --seed are repeatable from one build and one machine to the next: these draws are
// those of the generator's first release.
TEST(RandomTest, ASeedGivesTheSameDrawsInEveryBuild) {
  auto draws = [](int32_t range) {
    RandSeed(7);
    std::array<int32_t, 6> values{};
    for (int32_t& value : values) value = Random(range);
    return values;
  };
  EXPECT_EQ(draws(2'000'000'000),
            (std::array{1401152964, 167178152, 408221739, 660773548, 557502458, 224953825}));
  EXPECT_EQ(draws(65536), (std::array{30298, 20217, 64247, 45912, 10868, 33759}));
  EXPECT_EQ(draws(1000), (std::array{462, 308, 980, 700, 165, 515}));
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
      for (int run = 0; run < 20; ++run) FillRandom(filled.data() + run * n, n, 26, 97);
      ASSERT_EQ(filled, expected) << "seed " << seed << ", length " << n;
      // Both leave the generator at the same place.
      const int32_t afterFill = Random(1 << 30);
      RandSeed(seed);
      DrawOneByOne(20 * n);
      EXPECT_EQ(Random(1 << 30), afterFill) << "length " << n;
    }
  }
}

// Draws below 65536 are the generator's 16-bit slices themselves, sixteen to a block from a fresh
// seed on; a fill must reduce them by Lemire's method, skip exactly the rejected ones wherever they
// fall in a block, and keep the top of the range (65535 * 26 has the low half 0xFFE6, accepted).
TEST(RandomFillTest, FillReducesTheSlicesAndSkipsEveryRejectedOne) {
  constexpr size_t kSlices = 1 << 20;
  constexpr int kBlockSlices = 16;
  RandSeed(2024);
  std::vector<uint32_t> slices(kSlices);
  for (uint32_t& slice : slices) slice = static_cast<uint32_t>(Random(65536));
  std::string expected;
  std::bitset<kBlockSlices> rejectedAt;
  bool topSeen = false;
  for (size_t i = 0; i < kSlices; ++i) {
    // For 26 the method rejects the slices whose product has a low half below 65536 mod 26 = 16.
    const uint32_t product = slices[i] * 26;
    if ((product & 0xFFFF) < 16) {
      rejectedAt.set(i % kBlockSlices);
    } else {
      expected += static_cast<char>(97 + (product >> 16));
    }
    topSeen = topSeen || slices[i] == 65535;
  }
  ASSERT_TRUE(rejectedAt.all()) << rejectedAt;
  ASSERT_TRUE(topSeen);
  std::string filled(expected.size(), '\0');
  RandSeed(2024);
  FillRandom(filled.data(), filled.size(), 26, 97);
  EXPECT_EQ(filled, expected);
}

}  // namespace
