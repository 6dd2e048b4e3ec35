/*
 * Checks what RunSort, RunSortAlong and AlgorithmFor choose, pass on and refuse, using routines
 * that sort nothing and only record their call. SetUp clears lastCall, a test runs one of the
 * sample algorithms, and the globals are read once the run returns, although the sort ran on
 * another thread. An empty routine name therefore means that nothing ran. The last test instead
 * runs the real quicksort's stable form and checks the order it leaves.
 */
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sort/Algorithms.h"
#include "sort/SortRunner.h"
#include "sort/tests/SortTestLists.h"
#include "strings/AnsiCompare.h"
#include "system/TaskPool.h"

using namespace ombrelis;

namespace {

// What the recording routines below were last asked.
struct Call {
  std::string routine;
  SortKey key;
  // Stays 0 when the routine takes no thread count.
  unsigned threads = 0;
  std::thread::id thread;
};
// Written on the sort's thread and read by the test without a lock, which relies on the run
// returning only after the routine has finished.
Call lastCall;

void Record(const std::string& routine, const SortKey& key, unsigned threads) {
  lastCall = {routine, key, threads, std::this_thread::get_id()};
}

void RecordSort(TStringList&, const SortKey& key) { Record("sort", key, 0); }
void RecordSortOnThreads(TStringList&, const SortKey& key, unsigned threads) {
  Record("sortOnThreads", key, threads);
}
void RecordStableSort(TStringList&, const SortKey& key) { Record("stable form", key, 0); }

const SortAlgorithm kStableForm = {"stable",         "Stable", RecordStableSort, Ordering::Bytes, true,
                                   Nesting::Shallow, 0};
// Not stable itself, it points to kStableForm as its stable counterpart. It has one routine with a
// thread count and one without, so the recorded name shows which was chosen.
const SortAlgorithm kOnThreads = {"threads", "Threads",        RecordSort, Ordering::Bytes,
                                  false,     Nesting::Shallow, 0,          RecordSortOnThreads,
                                  "",        &kStableForm};
const SortAlgorithm kWithoutStableForm = {"alone", "Seul",           RecordSort, Ordering::Bytes,
                                          false,   Nesting::Shallow, 0};
// Starts at kLeft and is not reset by SetUp, so the test asks for kSortedToo first: a value that
// was never recorded would show.
AlongKeys lastKeysAfter = AlongKeys::kLeft;
void RecordSortAlong(TStringList&, TStringList&, const SortKey& key, unsigned threads, AlongKeys keysAfter) {
  Record("sortAlongOnThreads", key, threads);
  lastKeysAfter = keysAfter;
}
const SortAlgorithm kAlong = {"along", "Along", RecordStableSort, Ordering::Bytes, true, Nesting::Shallow, 0,
                              nullptr, "",      nullptr,          RecordSortAlong};

class SortRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { lastCall = {}; }
  TStringList list_ = ListOf({"b", "a"});
};

TEST_F(SortRunnerTest, GivesTheRoutineTheKeyAndTheThreadsAsked) {
  const SortKey key{Ordering::Bytes, 7, Direction::Descending};
  SortRun run;
  run.threads = 3;
  RunSort(kOnThreads, list_, key, run);
  EXPECT_EQ(lastCall.routine, "sortOnThreads");
  EXPECT_EQ(lastCall.threads, 3u);
  EXPECT_EQ(lastCall.key.depth, 7);
  EXPECT_EQ(lastCall.key.direction, Direction::Descending);
  // No count asked: the routine that takes every processor.
  RunSort(kOnThreads, list_, key, SortRun{});
  EXPECT_EQ(lastCall.routine, "sort");
}

TEST_F(SortRunnerTest, RunsTheSortOnAThreadOfItsOwnWithinWhatSurroundsIt) {
  int calls = 0;
  std::thread::id surrounding;
  // The callback decides when the sort runs by calling it, and both run on the same new thread.
  RunSort(kOnThreads, list_, {Ordering::Bytes}, SortRun{}, [&](const std::function<void()>& sort) {
    ++calls;
    surrounding = std::this_thread::get_id();
    EXPECT_EQ(lastCall.routine, "") << "the sort ran before what surrounds it";
    sort();
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastCall.routine, "sort");
  EXPECT_EQ(lastCall.thread, surrounding);
  EXPECT_NE(lastCall.thread, std::this_thread::get_id());
}

TEST_F(SortRunnerTest, AStableRunTakesTheStableFormOfASortThatIsNotStable) {
  SortRun run;
  run.stable = true;
  run.threads = 2;
  // kStableForm has no routine for a thread count, so its plain one runs although two threads were
  // asked.
  RunSort(kOnThreads, list_, {Ordering::Bytes}, run);
  EXPECT_EQ(lastCall.routine, "stable form");
  EXPECT_EQ(&AlgorithmFor(kOnThreads, run), &kStableForm);
  EXPECT_EQ(&AlgorithmFor(kStableForm, run), &kStableForm);
  EXPECT_THROW(RunSort(kWithoutStableForm, list_, {Ordering::Bytes}, run), std::invalid_argument);
  // Still the record of the earlier run: the refused algorithm would have recorded "sort".
  EXPECT_EQ(lastCall.routine, "stable form");
}

TEST_F(SortRunnerTest, RefusesAKeyOfAnotherOrderingBeforeSorting) {
  EXPECT_THROW(RunSort(kOnThreads, list_, {Ordering::Collation}, SortRun{}), std::invalid_argument);
  EXPECT_EQ(lastCall.routine, "");
}

TEST_F(SortRunnerTest, SortsAlongOnTheThreadsAskedOrEveryProcessor) {
  TStringList keys = ListOf({"y", "x"});
  SortRun run;
  run.threads = 3;
  RunSortAlong(kAlong, keys, list_, {Ordering::Bytes, 5}, run, AlongKeys::kSortedToo);
  EXPECT_EQ(lastCall.routine, "sortAlongOnThreads");
  EXPECT_EQ(lastKeysAfter, AlongKeys::kSortedToo);
  EXPECT_EQ(lastCall.threads, 3u);
  EXPECT_EQ(lastCall.key.depth, 5);
  EXPECT_NE(lastCall.thread, std::this_thread::get_id());
  // With no count asked, the routine is handed the number of cores, where RunSort would pick the
  // routine without a count.
  RunSortAlong(kAlong, keys, list_, {Ordering::Bytes}, SortRun{}, AlongKeys::kLeft);
  EXPECT_EQ(lastCall.threads, AvailableCores());
  EXPECT_EQ(lastKeysAfter, AlongKeys::kLeft);
  // Cleared so that an empty name shows that neither refused call below reached a routine.
  lastCall = {};
  EXPECT_THROW(RunSortAlong(kOnThreads, keys, list_, {Ordering::Bytes}, run, AlongKeys::kLeft),
               std::invalid_argument);
  EXPECT_THROW(RunSortAlong(kAlong, keys, list_, {Ordering::Collation}, run, AlongKeys::kLeft),
               std::invalid_argument);
  EXPECT_EQ(lastCall.routine, "");
}

// The collation order of the window's QuickSort, ties in their input order both ways: enough strings
// that a sort which is not stable would mix them.
TEST(QuickSortStableFormTest, KeepsTiesInTheirInputOrderInBothDirections) {
  SetCollationLocale("C");
  Strings input, startingWithA, startingWithB;
  for (int i = 0; i < 300; ++i) {
    // As 37 and 300 share no factor, the numbers run through 0 to 299 without repeating, so every
    // text is distinct: b0, a37, b74, b111, a148. One in three starts with a.
    std::string text((i * 7) % 3 == 1 ? "a" : "b");
    text.append(std::to_string((i * 37) % 300));
    input.push_back(text);
    (text[0] == 'a' ? startingWithA : startingWithB).push_back(text);
  }
  const SortAlgorithm& quickSort = *AlgorithmTable().Find("quicksort");
  SortRun run;
  run.stable = true;
  const auto sorted = [&](int32_t depth, Direction direction) {
    TStringList list = ListOf(input);
    RunSort(quickSort, list, KeyOf(quickSort, depth, direction), run);
    return TextsOf(list);
  };
  // Descending puts the b group first but keeps each group in input order, so it is not the
  // ascending list reversed.
  Strings ascending = startingWithA, descending = startingWithB;
  ascending.insert(ascending.end(), startingWithB.begin(), startingWithB.end());
  descending.insert(descending.end(), startingWithA.begin(), startingWithA.end());
  EXPECT_EQ(sorted(1, Direction::Ascending), ascending);
  EXPECT_EQ(sorted(1, Direction::Descending), descending);
  // A depth below 1 looks at nothing: every string ties.
  EXPECT_EQ(sorted(0, Direction::Descending), input);
}

}  // namespace
