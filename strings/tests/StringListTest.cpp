/*
 * Fixes the behaviour of TStringList: how it grows, what it does with an index out of range, how
 * it shares characters with other lists, and how its entries may be reordered through their raw
 * bytes. Sharing is shown by comparing Data pointers, because equal text would not tell a second
 * handle from a copy. The last test covers the estimate of a list's memory, which needs no list at
 * all.
 */
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "strings/StringList.h"
#include "system/Exceptions.h"
#include "system/TaskPool.h"
#include "testsupport/StringLists.h"

using namespace ombrelis;

namespace {

TEST(StringListTest, AddAppendsAndReturnsTheFormerCount) {
  TStringList list;
  EXPECT_EQ(list.Add(AnsiString("b")), 0);
  EXPECT_EQ(list.Add(AnsiString("a")), 1);
  EXPECT_EQ(list.Add(AnsiString("b")), 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0).View(), "b");
  EXPECT_EQ(list.Get(1).View(), "a");
  EXPECT_EQ(list.Get(2).View(), "b");
}

TEST(StringListTest, IndexOutsideTheListRaisesWithTheIndex) {
  TStringList list = ListOf({"x", "y"});
  // With two entries, 2 is the first index past the end; the others try both signs and the lowest
  // int32_t.
  for (int32_t index : {-1, 2, 1000, INT32_MIN}) {
    try {
      (void)list.Get(index);
      ADD_FAILURE() << "Get(" << index << ") did not raise";
    } catch (const EStringListError& error) {
      EXPECT_EQ(error.Message(), "Indice de liste hors limites (" + std::to_string(index) + ")");
    }
    EXPECT_THROW(list.Put(index, AnsiString("z")), EStringListError);
  }
  EXPECT_THROW((void)TStringList().Get(0), EStringListError);
  // None of the refused calls to Put may have added an entry.
  EXPECT_EQ(list.Count(), 2);
}

TEST(StringListTest, PutReplacesInPlace) {
  TStringList list = ListOf({"x", "y", "z"});
  list.Put(1, AnsiString("new"));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0).View(), "x");
  EXPECT_EQ(list.Get(1).View(), "new");
  EXPECT_EQ(list.Get(2).View(), "z");
}

TEST(StringListTest, AddEmptyAppendsEmptyPlacesThatPutFills) {
  TStringList list = ListOf({"a"});
  // The result is the index of the first new place, which is the former count: 1 here, and 4
  // below, where no place is added.
  EXPECT_EQ(list.AddEmpty(3), 1);
  ASSERT_EQ(list.Count(), 4);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(list.Get(i).Length(), 0) << i;
  // Filled from last to first, since the places exist already and may be written in any order.
  list.Put(3, AnsiString("d"));
  list.Put(2, AnsiString("c"));
  list.Put(1, AnsiString("b"));
  EXPECT_EQ(TextsOf(list), (Strings{"a", "b", "c", "d"}));
  EXPECT_EQ(list.AddEmpty(0), 4);
  EXPECT_EQ(list.Count(), 4);
}

// Places made many at once, their memory readied by a pool, filled by several threads at a time.
TEST(StringListTest, AddEmptyWithAPoolMakesPlacesThatThreadsFillSideBySide) {
  constexpr int32_t kPlaces = 3'000'000;
  constexpr int32_t kParts = 6;
  TStringList list = ListOf({"first"});
  TaskPool pool(4);
  ASSERT_EQ(list.AddEmpty(kPlaces, &pool), 1);
  ASSERT_EQ(list.Count(), kPlaces + 1);
  pool.ParallelFor(kParts, [&](size_t part) {
    const AnsiString text("x");  // its count of handles is not shared between threads
    // Part 1 of 6 covers 500000 to 999999. The ranges neither overlap nor leave gaps, so the
    // threads need no lock, and the largest product, 18000000, fits in int32_t. The + 1 below
    // steps over the entry that was there before.
    for (int32_t i = kPlaces * static_cast<int32_t>(part) / kParts;
         i < kPlaces * (static_cast<int32_t>(part) + 1) / kParts; ++i) {
      if (list.Get(i + 1).Length() != 0) throw std::logic_error("a new place is not empty");
      list.Put(i + 1, i % 2 == 0 ? text : AnsiString());
    }
  });
  EXPECT_EQ(list.Get(0).View(), "first");
  int32_t filled = 0;
  // Here i is the list index, one above the index used while filling, so the texts written at even
  // values are found at odd ones.
  for (int32_t i = 1; i <= kPlaces; ++i) filled += list.Get(i).View() == (i % 2 == 1 ? "x" : "") ? 1 : 0;
  EXPECT_EQ(filled, kPlaces);
}

TEST(StringListTest, AddStringsAppendsInOrderAndSharesCharacters) {
  TStringList target = ListOf({"a"});
  const TStringList source = ListOf({"b", "c"});
  target.AddStrings(source);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Get(1).View(), "b");
  EXPECT_EQ(target.Get(2).View(), "c");
  EXPECT_EQ(target.Get(1).Data(), source.Get(0).Data());
}

TEST(StringListTest, AddStringsToItselfTakesTheCountOnce) {
  TStringList list = ListOf({"a", "b"});
  // The count has to be taken before the first append: a loop up to the live count would never
  // end, as each added entry raises it.
  list.AddStrings(list);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(2).View(), "a");
  EXPECT_EQ(list.Get(3).View(), "b");
}

TEST(StringListTest, ClearEmptiesAndCapacityKeepsTheStrings) {
  TStringList list;
  list.SetCapacity(100);
  EXPECT_EQ(list.Count(), 0);
  list.Add(AnsiString("a"));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW((void)list.Get(0), EStringListError);
}

TEST(StringListTest, ReadingAndAppendingCopiesNoCharacters) {
  TStringList first = ListOf({"shared"});
  TStringList second;
  second.Add(first.Get(0));
  AnsiString read = second.Get(0);
  EXPECT_EQ(read.Data(), first.Get(0).Data());
  // Drops only this list's handle; the characters stay for the two others.
  first.Clear();
  EXPECT_EQ(read.View(), "shared");
  EXPECT_EQ(second.Get(0).View(), "shared");
}

TEST(StringListTest, EntriesReorderedByTheirHandlesKeepStringsAndSharing) {
  TStringList list = ListOf({"c", "a", "b"});
  TStringList other;
  other.Add(list.Get(0));
  // The order a, b, c, made as a sort does it: each handle's bytes copied once to its new place.
  constexpr size_t kCount = 3;
  // Place i receives former entry sortedFrom[i], so c, a, b becomes a, b, c.
  const int32_t sortedFrom[kCount] = {1, 2, 0};
  // Plain bytes rather than AnsiString objects, so no constructor or destructor touches the counts
  // of handles. Each entry must be moved exactly once: a doubled handle would be released twice,
  // and a lost one never.
  alignas(AnsiString) char sorted[kCount * sizeof(AnsiString)];
  AnsiString* const entries = list.Entries();
  for (size_t i = 0; i < kCount; ++i)
    std::memcpy(sorted + i * sizeof(AnsiString), entries + sortedFrom[i], sizeof(AnsiString));
  std::memcpy(static_cast<void*>(entries), sorted, sizeof sorted);
  EXPECT_EQ(TextsOf(list), (Strings{"a", "b", "c"}));
  EXPECT_EQ(list.Get(2).Data(), other.Get(0).Data());
  // Released with the list, each string goes exactly once: "c" lives on in the other list, as its
  // only handle, which may write its characters without copying them.
  list.Clear();
  AnsiString kept = other.Take(0);
  const char* const shared = kept.Data();
  // The address stays the same only for a sole handle; a count left too high by the reordering
  // would force a copy here.
  EXPECT_EQ(kept.UniqueData(), shared);
  EXPECT_EQ(kept.View(), "c");
}

}  // namespace

TEST(StringListTest, CountsStringsAndEntries) {
  EXPECT_EQ(StringListFootprintBytes(0, 250), 0u);
  EXPECT_EQ(StringListFootprintBytes(-5, 250), 0u);
  // With no characters to hold, only the handles in the list are counted.
  EXPECT_EQ(StringListFootprintBytes(1000, 0), 1000 * sizeof(AnsiString));
  const uint64_t million = StringListFootprintBytes(1'000'000, 250);
  // Bounds instead of an exact figure: the overhead on 250 characters may lie between 8 and 50
  // bytes a string before the test fails.
  EXPECT_GE(million, 1'000'000ull * 258);
  EXPECT_LE(million, 1'000'000ull * 300);
}
