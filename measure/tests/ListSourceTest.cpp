/*
 * Checks the lists a ListSource hands out for a count and a seed. Strings given as a file's ignore
 * the seed, while generated kinds depend on it. The last test covers the memory guard that is
 * asked before any list is made.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/ListSource.h"

using namespace ombrelis;

namespace {

InputStrings Input(const std::vector<std::string>& texts) {
  InputStrings input;
  for (const std::string& text : texts) input.list.Add(AnsiString(text));
  return input;
}

TEST(ListSourceTest, AFileGivesItsFirstStringsAtEveryTrial) {
  const ListSource source(Input({"ccc", "a", "", "bbbbb"}));
  EXPECT_EQ(source.FileCount(), 4);
  // Only the strings taken are measured: "ccc" and "a" make 3 + 1 = 4 characters, and "bbbbb" does
  // not raise longest.
  const TrialList first = source.ListFor(2, 1);
  ASSERT_EQ(first.strings->Count(), 2);
  EXPECT_EQ(first.strings->Get(0).View(), "ccc");
  EXPECT_EQ(first.strings->Get(1).View(), "a");
  EXPECT_EQ(first.longest, 3);
  EXPECT_EQ(first.characters, 4u);
  EXPECT_FALSE(first.length);
  // Another seed, the same strings: the very same objects.
  EXPECT_EQ(source.ListFor(2, 99).strings->Get(0).Data(), first.strings->Get(0).Data());
  // A count at or beyond the file's size gives the whole file once, without repeats. The empty
  // string counts as an element but adds no characters: 3 + 1 + 0 + 5 = 9.
  for (const int32_t count : {4, 5, 1000}) {
    const TrialList all = source.ListFor(count, 1);
    ASSERT_EQ(all.strings->Count(), 4) << count;
    EXPECT_EQ(all.longest, 5);
    EXPECT_EQ(all.characters, 9u);
  }
  EXPECT_EQ(source.ListFor(0, 1).strings->Count(), 0);
}

TEST(ListSourceTest, AKindGivesTheListOfEachTrialsSeed) {
  const ListSource source(DataKind::Dna, 12);
  const TrialList list = source.ListFor(50, 7);
  ASSERT_EQ(list.strings->Count(), 50);
  EXPECT_EQ(list.longest, 12);
  // Every string has the full length asked for, 50 × 12 = 600.
  EXPECT_EQ(list.characters, 600u);
  ASSERT_TRUE(list.length);
  EXPECT_EQ(*list.length, 12);
  EXPECT_EQ(source.ListFor(50, 7).strings->Get(3).View(), list.strings->Get(3).View());
  EXPECT_NE(source.ListFor(50, 8).strings->Get(3).View(), list.strings->Get(3).View());
}

TEST(ListSourceTest, KindsOfNaturalLengthsHaveNoLengthOfTheirOwn) {
  const TrialList list = ListSource(DataKind::Paths, 250).ListFor(30, 3);
  EXPECT_FALSE(list.length);
  EXPECT_GT(list.longest, 0);
  // The longest string drawn may fall short of the kind's bound, so only the limit is checked.
  EXPECT_LE(list.longest, LongestOf(DataKind::Paths, 250));
}

TEST(ListSourceTest, RoomForTrialsIsCheckedAgainstTheMemory) {
  // That is 4 × 10^18 characters before any overhead, more than a machine holds, yet still within
  // 64 bits.
  EXPECT_THROW(ListSource(DataKind::Letters, 2'000'000'000).EnsureRoomForTrials(2'000'000'000), EOutOfMemory);
  EXPECT_NO_THROW(ListSource(DataKind::Letters, 10).EnsureRoomForTrials(100));
  EXPECT_NO_THROW(ListSource(Input({"a"})).EnsureRoomForTrials(1));
}

}  // namespace
