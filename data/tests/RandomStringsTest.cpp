/*
 * Holds the list generator to the shape of its strings, an even spread of letters and the same
 * output for the same seed. The tests ask NewRandomStringList for a list by count, length and,
 * save in one call, a seed, then examine the strings TextsOf takes from it. Seeds are fixed, so a
 * failure in a seeded case repeats on the next run.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "data/RandomStrings.h"
#include "testsupport/ChiSquare.h"
#include "testsupport/StringLists.h"

using namespace ombrelis;

namespace {

TEST(RandomStringsTest, EveryLengthGivesACapitalThenSmallLetters) {
  // Lengths of 0 and below must still give 40 strings, all of them empty.
  for (int32_t length : {-1, 0, 1, 2, 3, 4, 5, 15, 16, 17, 250}) {
    const auto list = NewRandomStringList(40, length, 5);
    ASSERT_EQ(list->Count(), 40);
    for (const std::string& s : TextsOf(*list)) {
      ASSERT_EQ(static_cast<int32_t>(s.size()), length > 0 ? length : 0) << length;
      for (size_t i = 0; i < s.size(); ++i) {
        const char first = i == 0 ? 'A' : 'a';
        ASSERT_TRUE(s[i] >= first && s[i] <= first + 25) << "length " << length << ": " << s;
      }
    }
  }
}

// Chi-square of the 26 letters at each position against a uniform spread.
TEST(RandomStringsTest, EveryPositionSpreadsEvenlyOverItsLetters) {
  constexpr int32_t kCount = 26'000;
  constexpr int32_t kLength = 21;
  const auto list = NewRandomStringList(kCount, kLength, 77);
  std::array<std::array<int64_t, 26>, kLength> counts{};
  for (const std::string& s : TextsOf(*list)) {
    // The index is the letter's distance from A or a, within 0 to 25 only under the rule the test
    // above checks. An even spread puts 1000 of the 26'000 strings in each cell.
    for (size_t i = 0; i < s.size(); ++i) ++counts[i][static_cast<size_t>(s[i] - (i == 0 ? 'A' : 'a'))];
  }
  for (size_t position = 0; position < counts.size(); ++position) {
    EXPECT_LT(ChiSquare(counts[position]), kChiSquareBoundFor26) << "position " << position + 1;
  }
}

TEST(RandomStringsTest, SameSeedSameListOtherSeedOtherList) {
  const auto first = TextsOf(*NewRandomStringList(300, 17, 123));
  EXPECT_EQ(TextsOf(*NewRandomStringList(300, 17, 123)), first);
  EXPECT_NE(TextsOf(*NewRandomStringList(300, 17, 124)), first);
  EXPECT_NE(TextsOf(*NewRandomStringList(300, 17)), first);
}

// A seed names one list wherever and with whatever build it is made: these are the strings of the
// generator's first release.
TEST(RandomStringsTest, ASeedGivesTheSameListInEveryBuild) {
  EXPECT_EQ(TextsOf(*NewRandomStringList(2, 40, 42)), (Strings{"Ubbciglihxjnogqaflwjvbjssfddwjcvpfirhhdj",
                                                               "Zoktsscpjarydduanwjynniajxwzpbqmzlpqaphs"}));
  EXPECT_EQ(TextsOf(*NewRandomStringList(2, 7, 0)), (Strings{"Yujpvuc", "Fjboqnd"}));
}

}  // namespace
