#include <sys/resource.h>

#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "system/Exceptions.h"
#include "sort/Algorithms.h"
#include "sort/BigStack.h"
#include "sort/SortKey.h"

using namespace ombrelis;

namespace {

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
const AlgorithmTable kAlgorithms;

uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// The bucket sort recurses once per shared character: two long strings that differ only at their
// ends take it as deep as it goes. What the guard counts must cover what that recursion really took.
TEST(RecursionRoomDeathTest, CoversWhatTheBucketSortsDeepestRecursionTakes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int32_t kLength = 500'000;
        const SortAlgorithm& bucketSort = *kAlgorithms.Find("ombrelis");
        TStringList list;
        list.Add(AnsiString(std::string(kLength - 1, 'q') + "y"));
        list.Add(AnsiString(std::string(kLength - 1, 'q') + "x"));
        const uint64_t before = PeakResidentBytes();
        RunWithStack(
            StackBytesFor(bucketSort, 2, kLength, kMost, kStackMargin),
            [&] { bucketSort.sort(list, KeyOf(bucketSort, kMost, Direction::Ascending)); },
            Placement::AnyProcessor);
        const uint64_t taken = PeakResidentBytes() - before;
        const bool sorted = list.Get(0).View().back() == 'x';
        std::exit(sorted && taken <= RecursionBytesFor(bucketSort, kLength, kMost) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RecursionRoomTest, CountsOneLevelPerCharacterUpToTheDepth) {
  const SortAlgorithm& bucketSort = *kAlgorithms.Find("ombrelis");
  EXPECT_EQ(RecursionBytesFor(bucketSort, 1000, 10), 10 * RecursionBytesFor(bucketSort, 1000, 1));
  EXPECT_EQ(RecursionBytesFor(bucketSort, 10, 1000), 10 * RecursionBytesFor(bucketSort, 1, 1000));
  EXPECT_EQ(RecursionBytesFor(bucketSort, 1000, -5), RecursionBytesFor(bucketSort, 1000, 1));
  EXPECT_GT(RecursionBytesFor(bucketSort, 1, 1), 0u);
}

// Two strings of two billion characters each that share all but their last could take the bucket
// sort a trillion bytes deep: refused before the work, whatever the machine.
TEST(RecursionRoomTest, RefusesARecursionThatCannotFitAndAcceptsAnOrdinaryOne) {
  const SortAlgorithm& bucketSort = *kAlgorithms.Find("ombrelis");
  EXPECT_THROW(EnsureRoomForRecursion(bucketSort, kMost, kMost), EOutOfMemory);
  EXPECT_NO_THROW(EnsureRoomForRecursion(bucketSort, kMost, 250));
  EXPECT_NO_THROW(EnsureRoomForRecursion(bucketSort, 250, kMost));
}

// The QuickSort's worst case is a rare order of the input; the stack it would need is not counted.
TEST(RecursionRoomTest, LeavesTheQuickSortUncharged) {
  EXPECT_EQ(RecursionBytesFor(*kAlgorithms.Find("quicksort"), kMost, kMost), 0u);
  EXPECT_NO_THROW(EnsureRoomForRecursion(*kAlgorithms.Find("quicksort"), kMost, kMost));
}

}  // namespace
