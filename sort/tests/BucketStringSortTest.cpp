/*
 * Holds BucketStringSort to hand-written cases, to a slow stable model on random bytes and to
 * std::sort on a larger list. These compare the whole output, so two tied strings in swapped
 * places fail just as a wrong order does. The rules checked are that bytes compare unsigned, a
 * depth below 1 counts as 1, a string's end reads as code 0, and ties keep their input order in
 * both directions. One further test looks at the address of the characters instead of their
 * values.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sort/BucketStringSort.h"
#include "sort/tests/SortTestLists.h"

using namespace ombrelis;

namespace {

using namespace std::string_literals;

Strings Sorted(const Strings& input, int32_t depth, uint8_t direction) {
  return SortedBy(BucketStringSort, input, depth, direction);
}

// The descending list is written out, not derived, because ties keep their input order there too:
// at depth 1, Ab Ba Aa Bb gives Ab Aa Ba Bb ascending but Ba Bb Ab Aa descending, which is not the
// reverse. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct SortCase {
  const char* name;
  Strings input;
  int32_t depth;
  Strings ascending;
  Strings descending;
};

class BucketStringSortCases : public ::testing::TestWithParam<SortCase> {};

TEST_P(BucketStringSortCases, OrdersBothDirections) {
  const SortCase& c = GetParam();
  EXPECT_EQ(Sorted(c.input, c.depth, 1), c.ascending);
  EXPECT_EQ(Sorted(c.input, c.depth, 0), c.descending);
}

// Any direction other than 1 sorts descending.
TEST_P(BucketStringSortCases, EveryOtherDirectionIsDescending) {
  const SortCase& c = GetParam();
  // 7 and 255 have their lowest bit set, as 1 has, so a sort that tested that bit alone would fail
  // here.
  EXPECT_EQ(Sorted(c.input, c.depth, 7), c.descending);
  EXPECT_EQ(Sorted(c.input, c.depth, 255), c.descending);
}

// Literals holding a zero byte need the s suffix, since a plain one would become a std::string
// that stops before the zero. In EndOfStringTiesWithCodeZero the second key is 0 for all three
// strings, by the zero byte or by the string's end, so they stay put in both directions.
INSTANTIATE_TEST_SUITE_P(
    Cases, BucketStringSortCases,
    ::testing::Values(
        SortCase{"Empty", {}, 250, {}, {}}, SortCase{"One", {"Solo"}, 250, {"Solo"}, {"Solo"}},
        SortCase{"FirstCharactersDiffer", {"Cx", "Az", "By"}, 250, {"Az", "By", "Cx"}, {"Cx", "By", "Az"}},
        SortCase{"Identical", {"Abc", "Abc", "Abc"}, 250, {"Abc", "Abc", "Abc"}, {"Abc", "Abc", "Abc"}},
        SortCase{"FullByteOrder",
                 {"Bca", "Abc", "Bab", "Abb", "Aab"},
                 3,
                 {"Aab", "Abb", "Abc", "Bab", "Bca"},
                 {"Bca", "Bab", "Abc", "Abb", "Aab"}},
        SortCase{"DepthOneKeepsInputOrderWithinFirstCharacter",
                 {"Ab", "Ba", "Aa", "Bb"},
                 1,
                 {"Ab", "Aa", "Ba", "Bb"},
                 {"Ba", "Bb", "Ab", "Aa"}},
        SortCase{"DepthZeroIsDepthOne",
                 {"Ab", "Ba", "Aa", "Bb"},
                 0,
                 {"Ab", "Aa", "Ba", "Bb"},
                 {"Ba", "Bb", "Ab", "Aa"}},
        SortCase{"NegativeDepthIsDepthOne", {"Ab", "Ba", "Aa"}, -7, {"Ab", "Aa", "Ba"}, {"Ba", "Ab", "Aa"}},
        SortCase{"LowestDepthIsDepthOne", {"Ab", "Aa"}, INT32_MIN, {"Ab", "Aa"}, {"Ab", "Aa"}},
        SortCase{"TiesWithinDepthKeepInputOrder",
                 {"Abz", "Aba", "Aaz", "Abm"},
                 2,
                 {"Aaz", "Abz", "Aba", "Abm"},
                 {"Abz", "Aba", "Abm", "Aaz"}},
        SortCase{"ProperPrefixWithinDepth", {"Abc", "Ab"}, 3, {"Ab", "Abc"}, {"Abc", "Ab"}},
        SortCase{"ProperPrefixBeyondDepthTies", {"Abc", "Ab"}, 2, {"Abc", "Ab"}, {"Abc", "Ab"}},
        SortCase{"EndOfStringTiesWithCodeZero",
                 {"A\0"s, "A", "A\0"s},
                 2,
                 {"A\0"s, "A", "A\0"s},
                 {"A\0"s, "A", "A\0"s}},
        SortCase{"KeysZeroAndTwoFiftyFive", {"A\xFF", "A"}, 2, {"A", "A\xFF"}, {"A\xFF", "A"}},
        SortCase{"FirstCharacterZeroAndTwoFiftyFive",
                 {"\xFFz", "\0a"s, "m"},
                 5,
                 {"\0a"s, "m", "\xFFz"},
                 {"\xFFz", "m", "\0a"s}},
        SortCase{"EmptyStringsSortAsCodeZero",
                 {"b", "", "a", "", "\0"s},
                 250,
                 {"", "", "\0"s, "a", "b"},
                 {"b", "a", "", "", "\0"s}},
        SortCase{"UnsignedCodesNotLanguage",
                 {"a", "\xE9t\xE9", "Z", "b"},
                 250,
                 {"Z", "a", "b", "\xE9t\xE9"},
                 {"\xE9t\xE9", "b", "a", "Z"}},
        SortCase{"DepthBeyondLengthUsesWholeStrings",
                 {"Abd", "Ab", "Abc", "A"},
                 1000,
                 {"A", "Ab", "Abc", "Abd"},
                 {"Abd", "Abc", "Ab", "A"}},
        SortCase{"DeepCommonPrefix",
                 {"Aaaaaaaab", "Aaaaaaaaa", "Aaaaaaaac"},
                 250,
                 {"Aaaaaaaaa", "Aaaaaaaab", "Aaaaaaaac"},
                 {"Aaaaaaaac", "Aaaaaaaab", "Aaaaaaaaa"}},
        SortCase{"GroupsAtBothEndsOfALevelAreRefined",
                 {"Azb", "Aaa", "Aza", "Aab", "Amm"},
                 3,
                 {"Aaa", "Aab", "Amm", "Aza", "Azb"},
                 {"Azb", "Aza", "Amm", "Aab", "Aaa"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(BucketStringSortTest, SortsInPlaceAndSharesTheStrings) {
  TStringList list = ListOf({"Bb", "Aa"});
  // The address tells whether the string itself was moved: an equal copy of Aa made elsewhere
  // would fail the check at index 0.
  const char* before = list.Get(1).Data();
  BucketStringSort(list, 250, 1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0).Data(), before);
}

// An independent model: a stable sort on the character keys, compared position by position.
Strings ModelSort(Strings input, int32_t depth, bool ascending) {
  const int32_t positions = std::max(depth, 1);
  // Positions count from 1, and the key is 0 past the depth or the string's end: at depth 3, Ab
  // has the keys 65, 98, 0.
  auto key = [positions](const std::string& s, int32_t p) -> int {
    if (p > positions || static_cast<int32_t>(s.size()) < p) return 0;
    return static_cast<unsigned char>(s[static_cast<size_t>(p - 1)]);
  };
  size_t longest = 1;
  for (const std::string& s : input) longest = std::max(longest, s.size());
  // Past the longest string all keys are 0 and decide nothing, so stopping there changes no result
  // and spares a large depth its empty steps.
  const int32_t last = std::min(positions, static_cast<int32_t>(longest));
  std::stable_sort(input.begin(), input.end(), [&](const std::string& a, const std::string& b) {
    for (int32_t p = 1; p <= last; ++p) {
      const int ka = key(a, p);
      const int kb = key(b, p);
      // Descending flips the comparison; reversing a sorted list would reverse the ties as well.
      if (ka != kb) return ascending ? ka < kb : ka > kb;
    }
    return false;
  });
  return input;
}

TEST(BucketStringSortTest, AgreesWithAStableKeySortOnRandomBytes) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) {
    const int count = std::uniform_int_distribution<int>(0, 300)(rng);
    const int maxLength = std::uniform_int_distribution<int>(0, 12)(rng);
    // Few distinct codes make long shared prefixes; all 256 reach the edges of every level.
    const int alphabet = round % 3 == 0 ? 256 : std::uniform_int_distribution<int>(1, 4)(rng);
    // An alphabet of n draws on the first n codes, so a small one may not exceed 4. With 1, the
    // strings hold only zeros and tie whatever their lengths.
    constexpr unsigned char kFewCodes[] = {0, 255, 65, 254};
    Strings input;
    for (int i = 0; i < count; ++i) {
      std::string s(static_cast<size_t>(std::uniform_int_distribution<int>(0, maxLength)(rng)), '\0');
      for (char& c : s) {
        const int code = std::uniform_int_distribution<int>(0, alphabet - 1)(rng);
        c = static_cast<char>(alphabet == 256 ? code : kFewCodes[code]);
      }
      input.push_back(s);
    }
    // Reaches below 1 and beyond the longest possible string, 12 characters.
    const int32_t depth = std::uniform_int_distribution<int32_t>(-2, 14)(rng);
    for (uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
      ASSERT_EQ(Sorted(input, depth, direction), ModelSort(input, depth, direction == 1))
          << "round " << round << " depth " << depth << " direction " << int(direction);
    }
  }
}

TEST(BucketStringSortTest, SortsTheWindowsKindOfListInFullByteOrder) {
  std::mt19937 rng(5);
  Strings input;
  for (int i = 0; i < 20000; ++i) {
    std::string s(8, 'a');
    for (char& c : s) c = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 3)(rng));
    s[0] = static_cast<char>(s[0] - 32);
    input.push_back(s);
  }
  // The whole string is the key here, at depth 8 as at 250, so equal keys are identical strings
  // and an unstable sort and a plain reversal serve as the model.
  Strings expected = input;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Sorted(input, 8, 1), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Sorted(input, 250, 0), expected);
}

}  // namespace
