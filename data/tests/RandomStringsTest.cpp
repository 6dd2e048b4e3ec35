#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/RandomStrings.h"

using namespace ombrelis;

namespace {

std::vector<std::string> Strings(const TStringList& list) {
  std::vector<std::string> strings;
  for (int32_t i = 0; i < list.Count(); ++i) strings.emplace_back(list.Get(i).View());
  return strings;
}

TEST(RandomStringsTest, EveryLengthGivesACapitalThenSmallLetters) {
  for (int32_t length : {-1, 0, 1, 2, 3, 4, 5, 15, 16, 17, 250}) {
    const auto list = NewRandomStringList(40, length, 5);
    ASSERT_EQ(list->Count(), 40);
    for (const std::string& s : Strings(*list)) {
      ASSERT_EQ(static_cast<int32_t>(s.size()), length > 0 ? length : 0) << length;
      for (size_t i = 0; i < s.size(); ++i) {
        const char first = i == 0 ? 'A' : 'a';
        ASSERT_TRUE(s[i] >= first && s[i] <= first + 25) << "length " << length << ": " << s;
      }
    }
  }
}

// Chi-square of the 26 letters at each position against a uniform spread; with 25 degrees of
// freedom 60 lies beyond the 0.01 % tail, so a fair generator practically never fails it.
TEST(RandomStringsTest, EveryPositionSpreadsEvenlyOverItsLetters) {
  constexpr int32_t kCount = 26'000;
  constexpr int32_t kLength = 21;
  const auto list = NewRandomStringList(kCount, kLength, 77);
  std::array<std::array<int64_t, 26>, kLength> counts{};
  for (const std::string& s : Strings(*list)) {
    for (size_t i = 0; i < s.size(); ++i) ++counts[i][static_cast<size_t>(s[i] - (i == 0 ? 'A' : 'a'))];
  }
  const double expected = kCount / 26.0;
  for (size_t position = 0; position < counts.size(); ++position) {
    double chiSquare = 0;
    for (int64_t count : counts[position])
      chiSquare +=
          (static_cast<double>(count) - expected) * (static_cast<double>(count) - expected) / expected;
    EXPECT_LT(chiSquare, 60.0) << "position " << position + 1;
  }
}

TEST(RandomStringsTest, SameSeedSameListOtherSeedOtherList) {
  const auto first = Strings(*NewRandomStringList(300, 17, 123));
  EXPECT_EQ(Strings(*NewRandomStringList(300, 17, 123)), first);
  EXPECT_NE(Strings(*NewRandomStringList(300, 17, 124)), first);
  EXPECT_NE(Strings(*NewRandomStringList(300, 17)), first);
}

}  // namespace
