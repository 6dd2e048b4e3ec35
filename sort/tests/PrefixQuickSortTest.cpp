/*
 * Tests PrefixQuickSort, an in-place sort of a list by the first depth characters of each string,
 * with direction 1 for ascending and 0 for descending. Sorted turns plain texts into a list, sorts
 * it and reads the texts back; the results are held against fixed orders or, for random and shaped
 * lists, against ExpectSortedPermutation. Characters are ordered by one collation shared by the
 * whole process, so a test whose result depends on it sets the locale first. The sort is not
 * stable, but its order among ties is fixed and is checked too.
 */
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/RandomStrings.h"
#include "sort/PrefixQuickSort.h"
#include "sort/tests/SortTestLists.h"
#include "strings/AnsiCompare.h"

using namespace ombrelis;

namespace {

Strings Sorted(const Strings& input, int32_t depth, uint8_t direction) {
  return SortedBy(PrefixQuickSort, input, depth, direction);
}

// The exact orders the exchanges give, ties included; they hold in any collation.
struct ExactCase {
  const char* name;
  Strings input;
  int32_t depth;
  // Both directions are written out because tied strings need not come reversed: Ab and Ac at
  // depth 1 give Ac, Ab either way.
  Strings ascending;
  Strings descending;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExactCase; failures then show the name instead of the lists.
void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class PrefixQuickSortExactOrders : public ::testing::TestWithParam<std::tuple<ExactCase, const char*>> {
 protected:
  // The collation belongs to the process and nothing puts the old one back, so it is set again
  // before each case.
  void SetUp() override { SetCollationLocale(std::get<1>(GetParam())); }
};

TEST_P(PrefixQuickSortExactOrders, OrdersBothDirections) {
  const ExactCase& c = std::get<0>(GetParam());
  EXPECT_EQ(Sorted(c.input, c.depth, 1), c.ascending);
  EXPECT_EQ(Sorted(c.input, c.depth, 0), c.descending);
}

// With every prefix tied, these orders come from the exchanges alone. Exchanging abcd from both
// ends inwards gives dcba, and doing the same to each half gives cdab. With five, the middle
// string stays in place: edcba, then de, c, ab.
const Strings kFour{"a", "b", "c", "d"};
const Strings kFourTied{"c", "d", "a", "b"};
const Strings kFive{"a", "b", "c", "d", "e"};
const Strings kFiveTied{"d", "e", "c", "a", "b"};
const Strings kEight{"a", "b", "c", "d", "e", "f", "g", "h"};
const Strings kEightTied{"f", "e", "h", "g", "b", "a", "d", "c"};

// Each case runs under both locales. Where only some strings tie, descending follows its own
// exchanges: the reverse of Ad, Ac, Ab, Ba would be Ba, Ab, Ac, Ad, but the sort gives Ba, Ad, Ab,
// Ac.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefixQuickSortExactOrders,
    ::testing::Combine(
        ::testing::Values(
            ExactCase{"Empty", {}, 250, {}, {}}, ExactCase{"One", {"Solo"}, 250, {"Solo"}, {"Solo"}},
            ExactCase{"DepthZeroFour", kFour, 0, kFourTied, kFourTied},
            ExactCase{"DepthZeroFive", kFive, 0, kFiveTied, kFiveTied},
            ExactCase{"DepthZeroEight", kEight, 0, kEightTied, kEightTied},
            ExactCase{"NegativeDepthFour", kFour, -1, kFourTied, kFourTied},
            ExactCase{"LowestDepthEight", kEight, INT32_MIN, kEightTied, kEightTied},
            ExactCase{"TiedPairChangesPlaces", {"Ab", "Ac"}, 1, {"Ac", "Ab"}, {"Ac", "Ab"}},
            ExactCase{"DescendingIsNotReversedWhereTied",
                      {"Ab", "Ac", "Ad", "Ba"},
                      1,
                      {"Ad", "Ac", "Ab", "Ba"},
                      {"Ba", "Ad", "Ab", "Ac"}},
            ExactCase{"TiesFollowTheMiddlePivotRoundedDown",
                      {"Aa", "Ba", "Ab", "Bb"},
                      1,
                      {"Ab", "Aa", "Bb", "Ba"},
                      {"Bb", "Ba", "Aa", "Ab"}},
            ExactCase{"TiesFollowTheMiddlePivotOfEachRange",
                      {"Aa", "Ca", "Ba", "Bb"},
                      1,
                      {"Aa", "Ba", "Bb", "Ca"},
                      {"Ca", "Bb", "Ba", "Aa"}},
            ExactCase{"DistinctPrefixes", {"Cx", "Az", "By"}, 250, {"Az", "By", "Cx"}, {"Cx", "By", "Az"}}),
        ::testing::Values("fr_FR.UTF-8", "C")),
    [](const auto& info) {
      const std::string locale = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + (locale == "C" ? "_C" : "_fr_FR");
    });

// Words of French whose order follows from the collation's rules: at the first level letters alone,
// then accents weighed from the start of the word, then lower case before upper case. In byte order
// capitals come first and accented letters after z. All differ, so descending is the exact reverse.
struct WordsCase {
  const char* locale;
  Strings ascending;
};

class PrefixQuickSortWords : public ::testing::TestWithParam<WordsCase> {
 protected:
  void SetUp() override { SetCollationLocale(GetParam().locale); }
};

// The bytes are Windows-1252, the process's encoding until SetTextEncoding changes it; the UTF-8
// in the locale's name does not alter how they are decoded. Some literals are split because a hex
// escape takes in every hex digit after it: unsplit, \xE8 would swallow the b of bre.
const Strings kWords{"\xE9l\xE9phant",
                     "Zo\xE9",
                     "cote",
                     "\x9C"
                     "uf",
                     "c\xF4t\xE9",
                     "z\xE8"
                     "bre",
                     "Ecole",
                     "c\xF4te",
                     "oeuf",
                     "cot\xE9",
                     "C\xF4te",
                     "\xE9"
                     "cole"};

TEST_P(PrefixQuickSortWords, FollowTheLocaleInBothDirections) {
  const Strings& ascending = GetParam().ascending;
  const Strings descending(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(Sorted(kWords, 250, 1), ascending);
  EXPECT_EQ(Sorted(kWords, 250, 0), descending);
}

// In French, côte follows coté because the accent on the second letter outweighs the one on the
// last, and Côte follows côte because only case separates them. œuf stands next to oeuf there; in
// byte order zèbre falls between them, z being 0x7A and œ 0x9C.
INSTANTIATE_TEST_SUITE_P(
    Locales, PrefixQuickSortWords,
    ::testing::Values(WordsCase{"fr_FR.UTF-8",
                                {"cote", "cot\xE9", "c\xF4te", "C\xF4te", "c\xF4t\xE9", "Ecole",
                                 "\xE9"
                                 "cole",
                                 "\xE9l\xE9phant", "oeuf",
                                 "\x9C"
                                 "uf",
                                 "z\xE8"
                                 "bre",
                                 "Zo\xE9"}},
                      WordsCase{
                          "C",
                          {"C\xF4te", "Ecole", "Zo\xE9", "cote", "cot\xE9", "c\xF4te", "c\xF4t\xE9", "oeuf",
                           "z\xE8"
                           "bre",
                           "\x9C"
                           "uf",
                           "\xE9"
                           "cole",
                           "\xE9l\xE9phant"}}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, 1) == "C" ? "C" : "fr_FR"; });

std::string PrefixOf(const std::string& s, int32_t depth) {
  // The clamp must come before the cast: -1 as a size_t would be huge and select the whole string.
  // A depth past the end is harmless, since substr stops there.
  return s.substr(0, static_cast<size_t>(std::max(depth, 0)));
}

// The output holds the input's strings, each as often, and its prefixes never step backwards in
// the collation for the direction.
void ExpectSortedPermutation(const Strings& input, const Strings& output, int32_t depth, uint8_t direction) {
  // Both copies are sorted in plain byte order, so equal vectors mean the same strings with the
  // same repeats, whatever the collation. A failed assert leaves only this function, not the
  // calling test.
  Strings inputCopy = input;
  Strings outputCopy = output;
  std::sort(inputCopy.begin(), inputCopy.end());
  std::sort(outputCopy.begin(), outputCopy.end());
  ASSERT_EQ(outputCopy, inputCopy) << "not a permutation of the input";
  // AnsiCompareStr returns -1, 0 or 1 by the collation in force now, so the locale must not change
  // between the sort and this check. Ascending, b before a gives 1 and fails; a tie gives 0 and
  // passes.
  const int32_t wrongWay = direction == 1 ? 1 : -1;
  for (size_t i = 1; i < output.size(); ++i) {
    ASSERT_NE(AnsiCompareStr(PrefixOf(output[i - 1], depth), PrefixOf(output[i], depth)), wrongWay)
        << "at " << i << ": \"" << output[i - 1] << "\" then \"" << output[i] << "\", depth " << depth;
  }
}

Strings WindowsKindOfList(int32_t count, int32_t length, uint64_t seed) {
  return TextsOf(*NewRandomStringList(count, length, seed));
}

// Short strings over a few letters of both cases, accented ones included, so that prefixes tie
// often, differ only in case or accent, and run out at different depths.
Strings MixedList(std::mt19937& rng, int count) {
  static const std::string kLetters =
      "aAbB\xE9\xC9"
      "e\xE0z\x9C";
  Strings list;
  for (int i = 0; i < count; ++i) {
    // No string is longer than 6, so callers can take depth 6 as the whole string. The caller's
    // generator advances with each draw, so successive lists differ.
    std::string s(static_cast<size_t>(std::uniform_int_distribution<int>(0, 6)(rng)), ' ');
    for (char& c : s) c = kLetters[std::uniform_int_distribution<size_t>(0, kLetters.size() - 1)(rng)];
    list.push_back(s);
  }
  return list;
}

class PrefixQuickSortInFrench : public ::testing::Test {
 protected:
  void SetUp() override { SetCollationLocale("fr_FR.UTF-8"); }
};

TEST_F(PrefixQuickSortInFrench, OrdersRandomListsOfTheWindowsKind) {
  const Strings input = WindowsKindOfList(20000, 250, 11);
  // One character allows at most 257 different prefixes, the empty one included, so at depth 1
  // most of 20000 strings must tie.
  for (int32_t depth : {250, 3, 1}) {
    for (uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
      ExpectSortedPermutation(input, Sorted(input, depth, direction), depth, direction);
    }
  }
}

TEST_F(PrefixQuickSortInFrench, OrdersRandomListsWithTiesCaseAndAccents) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    const Strings input = MixedList(rng, std::uniform_int_distribution<int>(0, 200)(rng));
    const int32_t depth = std::uniform_int_distribution<int32_t>(-1, 7)(rng);
    for (uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
      ExpectSortedPermutation(input, Sorted(input, depth, direction), depth, direction);
    }
  }
}

TEST_F(PrefixQuickSortInFrench, DescendingReversesAscendingWhereAllPrefixesDiffer) {
  const Strings input = WindowsKindOfList(3000, 12, 5);
  ASSERT_EQ(std::set<std::string>(input.begin(), input.end()).size(), input.size());
  Strings ascending = Sorted(input, 12, 1);
  ExpectSortedPermutation(input, ascending, 12, 1);
  std::reverse(ascending.begin(), ascending.end());
  EXPECT_EQ(Sorted(input, 12, 0), ascending);
}

// If case were ignored the four prefixes would tie and the exchanges would leave them interleaved.
TEST_F(PrefixQuickSortInFrench, PrefixesDifferingOnlyInCaseDoNotTie) {
  const Strings input{"Abz", "aby", "Abx", "abw"};
  // Only the prefixes are compared, because which of Abz and Abx comes first is left to the
  // exchanges.
  auto prefixes = [](const Strings& sorted) {
    Strings result;
    for (const std::string& s : sorted) result.push_back(PrefixOf(s, 2));
    return result;
  };
  EXPECT_EQ(prefixes(Sorted(input, 2, 1)), (Strings{"ab", "ab", "Ab", "Ab"}));
  EXPECT_EQ(prefixes(Sorted(input, 2, 0)), (Strings{"Ab", "Ab", "ab", "ab"}));
}

TEST_F(PrefixQuickSortInFrench, DepthBeyondTheLongestStringIsTheWholeString) {
  std::mt19937 rng(8);
  const Strings input = MixedList(rng, 500);
  for (uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
    // Depth 6 already takes MixedList's strings whole, so deeper sorts see the same prefixes and
    // must return the same vector, ties included.
    const Strings whole = Sorted(input, 6, direction);
    ExpectSortedPermutation(input, whole, 6, direction);
    for (int32_t depth : {7, 250, INT32_MAX}) EXPECT_EQ(Sorted(input, depth, direction), whole) << depth;
  }
}

// Prefixes longer than any stack buffer: a shared run of 400 letters, then one that differs.
TEST_F(PrefixQuickSortInFrench, LongPrefixesAreComparedWhole) {
  const std::string shared(400, 'm');
  const Strings input{shared + "d", shared + "b", shared + "\xE9", shared + "a", shared + "c"};
  EXPECT_EQ(Sorted(input, 401, 1),
            (Strings{shared + "a", shared + "b", shared + "c", shared + "d", shared + "\xE9"}));
  EXPECT_EQ(Sorted(input, 1000, 0),
            (Strings{shared + "\xE9", shared + "d", shared + "c", shared + "b", shared + "a"}));
  // Up to the shared run every prefix ties, which gives the exchanges' own order.
  EXPECT_EQ(Sorted(input, 400, 1), Sorted(input, 0, 1));
}

// Every prefix length, from none to past the stack's room for a copy: the copy holds exactly the first
// depth characters, the one that decides included and none after it.
TEST_F(PrefixQuickSortInFrench, EveryPrefixLengthIsCopiedExactly) {
  // With n = 2 the strings are mmc, mma and mmb. Depth 3 reaches the last letter and must sort
  // them; depth 2 sees mm three times and must give the order of depth 0. A copy one short would
  // tie in the first check, and one too long would let the last letter decide in the second.
  for (int32_t n = 0; n <= 300; ++n) {
    const std::string shared(static_cast<size_t>(n), 'm');
    const Strings input{shared + "c", shared + "a", shared + "b"};
    EXPECT_EQ(Sorted(input, n + 1, 1), (Strings{shared + "a", shared + "b", shared + "c"})) << n;
    EXPECT_EQ(Sorted(input, n, 1), Sorted(input, 0, 1)) << n;
  }
}

TEST(PrefixQuickSortTest, TheCLocaleGivesByteOrder) {
  SetCollationLocale("C");
  std::mt19937 rng(21);
  for (int round = 0; round < 50; ++round) {
    const Strings input = MixedList(rng, 300);
    const int32_t depth = std::uniform_int_distribution<int32_t>(1, 7)(rng);
    Strings expected;
    for (const std::string& s : input) expected.push_back(PrefixOf(s, depth));
    std::sort(expected.begin(), expected.end());
    Strings prefixes;
    for (const std::string& s : Sorted(input, depth, 1)) prefixes.push_back(PrefixOf(s, depth));
    ASSERT_EQ(prefixes, expected) << "round " << round << " depth " << depth;
  }
}

TEST(PrefixQuickSortTest, SortsInPlaceAndSharesTheStrings) {
  TStringList list = ListOf({"Bb", "Aa"});
  // The address saved here must turn up in first place after the sort, which shows that the string
  // moved without its characters being copied elsewhere.
  const char* moved = list.Get(1).Data();
  PrefixQuickSort(list, 250, 1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0).Data(), moved);
}

// Orders that make scans run to the ends of their ranges. A scan that left its range would read
// through the list's checked Get and throw.
Strings Shaped(const std::string& shape, int count) {
  Strings list;
  for (int i = 0; i < count; ++i) {
    // Ascending is what remains when no shape below matches. With a count of 8, organ gives 0 1 2
    // 3 4 3 2 1, and peak gives a single 8 at index 4 among zeros.
    int key = i;
    if (shape == "descending") key = count - i;
    if (shape == "equal") key = 0;
    if (shape == "organ") key = std::min(i, count - i);
    if (shape == "sawtooth") key = i % 7;
    if (shape == "alternating") key = i % 2;
    if (shape == "peak") key = i == count / 2 ? count : 0;
    if (shape == "trough") key = i == count / 2 ? 0 : count;
    // Zero padding makes text order agree with number order: K00010 follows K00002, where K10
    // would precede K2. Keys must keep to five digits, because the subtraction is unsigned and
    // would wrap.
    list.push_back("K" + std::string(5 - std::to_string(key).size(), '0') + std::to_string(key));
  }
  return list;
}

TEST_F(PrefixQuickSortInFrench, StaysWithinItsRangesOnAdversarialOrders) {
  for (const char* shape :
       {"ascending", "descending", "equal", "organ", "sawtooth", "alternating", "peak", "trough"}) {
    for (int count : {2, 3, 4, 5, 7, 8, 16, 31, 64, 1000, 4000}) {
      const Strings input = Shaped(shape, count);
      for (uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
        Strings output;
        ASSERT_NO_THROW(output = Sorted(input, 250, direction)) << shape << " " << count;
        ExpectSortedPermutation(input, output, 250, direction);
        ASSERT_NO_THROW(output = Sorted(input, 0, direction)) << shape << " " << count;
        ExpectSortedPermutation(input, output, 0, direction);
      }
    }
  }
}

}  // namespace
