/*
 * Checks generated test strings, first by rules that hold across the table of kinds, then by the
 * rules of single kinds. The loops over DataKinds() take in a kind added to that table without a
 * change here. Tests of one kind mostly get their strings through Made, then compare lengths,
 * alphabets and numbers of distinct values. Seeds are fixed so that limits on random content do
 * not pass on one run and fail on the next. Storage tests keep the list itself, since copied texts
 * have addresses of their own.
 */
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataKinds.h"
#include "testsupport/StringLists.h"

using namespace ombrelis;

namespace {

std::vector<std::string> Made(DataKind kind, int32_t count, int32_t length, uint64_t seed) {
  return TextsOf(*NewDataList(kind, count, length, seed));
}

std::set<char> Alphabet(const std::vector<std::string>& strings) {
  std::set<char> alphabet;
  for (const std::string& s : strings) alphabet.insert(s.begin(), s.end());
  return alphabet;
}

// The counter is an int because a char could not count past 255 to end the loop. Values are cast
// to char just as Alphabet stores them, so the two sets compare equal whether char is signed or
// not.
std::set<char> Range(int first, int last) {
  std::set<char> range;
  for (int c = first; c <= last; ++c) range.insert(static_cast<char>(c));
  return range;
}

// A failed ASSERT leaves this helper at the first wrong string, but the calling test goes on.
void ExpectLength(const std::vector<std::string>& strings, size_t length) {
  for (const std::string& s : strings) ASSERT_EQ(s.size(), length) << s;
}

// Passing both ends stops the comparison at the shorter string: "/usr/a" and "/usr/bin" share 5
// characters.
size_t SharedPrefix(const std::string& a, const std::string& b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

TEST(DataKindsTest, NamesAreFoundAndLettersComesFirst) {
  ASSERT_FALSE(DataKinds().empty());
  EXPECT_EQ(DataKinds().front().kind, DataKind::Letters);
  for (const char* name : {"letters", "dna", "bytes", "common-prefix", "long-prefix", "few-distinct",
                           "identical", "words", "paths"}) {
    const DataKindInfo* found = FindDataKind(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, name);
    // Compares addresses, not contents: the lookups by name and by kind must lead to the same
    // entry.
    EXPECT_EQ(&DescribeDataKind(found->kind), found);
  }
  // A name must match whole; the beginning of "letters" is not enough.
  EXPECT_EQ(FindDataKind("letter"), nullptr);
  EXPECT_EQ(FindDataKind(""), nullptr);
}

TEST(DataKindsTest, EveryKindIsRepeatableFromItsSeedAndChangesWithIt) {
  for (const DataKindInfo& kind : DataKinds()) {
    const auto first = Made(kind.kind, 300, 20, 11);
    EXPECT_EQ(first.size(), 300u) << kind.name;
    EXPECT_EQ(first, Made(kind.kind, 300, 20, 11)) << kind.name;
    // Holds for Identical too: its one repeated string must itself depend on the seed.
    EXPECT_NE(first, Made(kind.kind, 300, 20, 12)) << kind.name;
  }
}

TEST(DataKindsTest, NoCountGivesAnEmptyList) {
  for (const DataKindInfo& kind : DataKinds()) {
    EXPECT_EQ(NewDataList(kind.kind, 0, 20, 1)->Count(), 0) << kind.name;
    EXPECT_EQ(NewDataList(kind.kind, -5, 20, 1)->Count(), 0) << kind.name;
  }
}

TEST(DataKindsTest, KindsOfFixedLengthMakeEmptyStringsForNoLength) {
  for (const DataKindInfo& kind : DataKinds()) {
    if (!kind.fixedLength) continue;
    for (const int32_t length : {0, -3}) ExpectLength(Made(kind.kind, 20, length, 4), 0);
  }
}

TEST(DataKindsTest, TheLongestOfAKindOfFixedLengthIsTheLengthAskedFor) {
  for (const DataKindInfo& kind : DataKinds()) {
    if (!kind.fixedLength) continue;
    EXPECT_EQ(LongestOf(kind.kind, 17), 17) << kind.name;
    // A negative length counts as 0 rather than being passed through.
    EXPECT_EQ(LongestOf(kind.kind, -2), 0) << kind.name;
  }
}

TEST(DataKindsTest, LettersAreACapitalThenSmallLetters) {
  const auto strings = Made(DataKind::Letters, 500, 12, 3);
  ExpectLength(strings, 12);
  for (const std::string& s : strings) {
    EXPECT_TRUE(s[0] >= 'A' && s[0] <= 'Z') << s;
    EXPECT_TRUE(std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << s;
  }
}

TEST(DataKindsTest, DnaUsesTheFourBasesAlone) {
  const auto strings = Made(DataKind::Dna, 200, 30, 5);
  ExpectLength(strings, 30);
  // Equality checks both ways: no other character appears, and 6,000 draws leave none of the four
  // out.
  EXPECT_EQ(Alphabet(strings), (std::set<char>{'A', 'C', 'G', 'T'}));
}

TEST(DataKindsTest, BytesUseEveryByteButZero) {
  // 40,000 draws from 255 values: each is missing with probability below 1e-60.
  const auto strings = Made(DataKind::Bytes, 400, 100, 6);
  ExpectLength(strings, 100);
  EXPECT_EQ(Alphabet(strings), Range(1, 255));
}

TEST(DataKindsTest, CommonPrefixSharesNineTenthsOfEveryString) {
  EXPECT_EQ(SharedPrefixLength(250), 225);
  EXPECT_EQ(SharedPrefixLength(10), 9);
  // The share is rounded down: nine tenths of 7 is 6.3, giving 6, and of 1 is 0.9, giving 0.
  EXPECT_EQ(SharedPrefixLength(7), 6);
  EXPECT_EQ(SharedPrefixLength(1), 0);
  EXPECT_EQ(SharedPrefixLength(0), 0);
  // Nine times this length does not fit in 32 bits, so the product needs a wider type;
  // 19,327,352,823 / 10 rounds down to the value expected.
  EXPECT_EQ(SharedPrefixLength(2147483647), 1932735282);
  const auto strings = Made(DataKind::CommonPrefix, 300, 40, 7);
  ExpectLength(strings, 40);
  // Of 40 characters, 36 are shared and 4 are left for the tail.
  for (const std::string& s : strings) EXPECT_EQ(s.substr(0, 36), strings.front().substr(0, 36));
  EXPECT_EQ(Alphabet(strings), Range('a', 'z'));
  // The tails differ: 4 letters give 456,976 values for 300 strings.
  EXPECT_GT(std::set<std::string>(strings.begin(), strings.end()).size(), 290u);
  // The prefix comes from the seed as well, so another seed must change it, even in a list of one
  // string.
  EXPECT_NE(Made(DataKind::CommonPrefix, 1, 40, 8).front().substr(0, 36), strings.front().substr(0, 36));
}

TEST(DataKindsTest, LongPrefixSharesAllButTwentyLettersAOrB) {
  const auto strings = Made(DataKind::LongPrefix, 300, 50, 13);
  ExpectLength(strings, 50);
  const std::string prefix = strings.front().substr(0, 30);
  std::set<std::string> tails;
  for (const std::string& s : strings) {
    EXPECT_EQ(s.substr(0, 30), prefix);
    tails.insert(s.substr(30));
  }
  EXPECT_EQ(Alphabet({tails.begin(), tails.end()}), (std::set<char>{'a', 'b'}));
  // 2^20 tails for 300 strings: a few may repeat.
  EXPECT_GT(tails.size(), 290u);
  // More than two different letters show that the prefix is not drawn from a and b as the tails
  // are.
  EXPECT_GT(Alphabet({prefix}).size(), 2u) << prefix;
  EXPECT_NE(Made(DataKind::LongPrefix, 1, 50, 14).front().substr(0, 30), prefix);
  // Shorter than the tail: the strings are all their own.
  EXPECT_EQ(Alphabet(Made(DataKind::LongPrefix, 200, 12, 15)), (std::set<char>{'a', 'b'}));
}

TEST(DataKindsTest, IdenticalRepeatsOneStringWithCharactersOfItsOwn) {
  const auto list = NewDataList(DataKind::Identical, 500, 30, 16);
  const std::vector<std::string> strings = TextsOf(*list);
  ExpectLength(strings, 30);
  EXPECT_EQ(std::set<std::string>(strings.begin(), strings.end()).size(), 1u);
  EXPECT_GT(Alphabet(strings).size(), 10u);
  std::set<const char*> storage;
  for (int32_t i = 0; i < list->Count(); ++i) storage.insert(list->Get(i).Data());
  // Strings alive together in the list cannot have the same address unless they share characters,
  // so 500 addresses mean 500 separate buffers.
  EXPECT_EQ(storage.size(), 500u);
}

TEST(DataKindsTest, FewDistinctRepeatsAHundredStringsAtMost) {
  const auto strings = Made(DataKind::FewDistinct, 5000, 15, 9);
  ExpectLength(strings, 15);
  const std::set<std::string> distinct(strings.begin(), strings.end());
  // 5,000 draws from 100: every one is drawn, with a probability of missing one below 1e-19.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kDistinctStrings));
  EXPECT_EQ(Alphabet(strings), Range('a', 'z'));
  // A count below the number of distinct strings must still give exactly that count.
  const auto small = Made(DataKind::FewDistinct, 3, 15, 9);
  EXPECT_EQ(small.size(), 3u);
}

TEST(DataKindsTest, FewDistinctGivesEveryStringCharactersOfItsOwn) {
  // With 500 strings from at most 100 values, texts must repeat, so shared buffers would show as
  // fewer addresses.
  const auto list = NewDataList(DataKind::FewDistinct, 500, 8, 2);
  std::set<const char*> storage;
  for (int32_t i = 0; i < list->Count(); ++i) storage.insert(list->Get(i).Data());
  EXPECT_EQ(storage.size(), 500u);
}

TEST(DataKindsTest, WordsAreLinesOfTheWordList) {
  std::ifstream file(kWordListFile);
  if (!file) GTEST_SKIP() << kWordListFile << " is not installed";
  std::set<std::string> dictionary;
  for (std::string word; std::getline(file, word);) dictionary.insert(word);
  // The length of 5 is passed only because a length is required; the checks below expect words of
  // more than five different lengths.
  const auto strings = Made(DataKind::Words, 2000, 5, 10);
  ASSERT_EQ(strings.size(), 2000u);
  for (const std::string& s : strings) {
    EXPECT_FALSE(s.empty());
    EXPECT_TRUE(dictionary.count(s)) << s;
    EXPECT_LE(s.size(), static_cast<size_t>(LongestOf(DataKind::Words, 5))) << s;
  }
  // Their lengths are the words' own, whatever the length asked for.
  std::set<size_t> lengths;
  for (const std::string& s : strings) lengths.insert(s.size());
  EXPECT_GT(lengths.size(), 5u);
  EXPECT_GT(std::set<std::string>(strings.begin(), strings.end()).size(), 1500u);
}

TEST(DataKindsTest, PathsAreAbsoluteFilePathsSharingTheirFolders) {
  const auto strings = Made(DataKind::Paths, 3000, 5, 12);
  const std::set<char> allowed = [] {
    std::set<char> chars = Range('a', 'z');
    for (const char c : std::string("0123456789./_-")) chars.insert(c);
    return chars;
  }();
  size_t deepest = 0;
  for (const std::string& s : strings) {
    ASSERT_TRUE(s.starts_with("/usr/")) << s;
    EXPECT_EQ(s.find("//"), std::string::npos) << s;
    EXPECT_NE(s.back(), '/') << s;
    const auto slashes = static_cast<size_t>(std::count(s.begin(), s.end(), '/'));
    // Three slashes is the least, as in "/usr/share/x": two folders and a file name.
    EXPECT_GE(slashes, 3u) << s;
    EXPECT_LE(slashes, 12u) << s;
    deepest = std::max(deepest, slashes);
    EXPECT_LE(s.size(), static_cast<size_t>(LongestOf(DataKind::Paths, 5))) << s;
    for (const char c : s) EXPECT_TRUE(allowed.count(c)) << s;
  }
  EXPECT_GT(deepest, 5u);
  // Sorted, most neighbours share at least their first two folders ("/usr/share/x..."), and few
  // paths repeat.
  std::vector<std::string> sorted = strings;
  std::sort(sorted.begin(), sorted.end());
  size_t sharing = 0;
  for (size_t i = 1; i < sorted.size(); ++i) {
    const std::string& a = sorted[i - 1];
    // The search from 5 skips "/usr/". In "/usr/share/doc/a" it finds the slash at 10, then the
    // one at 14, so the pair counts when at least 15 characters agree. A path with no slash after
    // the one at 10 gives npos and is not counted.
    const size_t thirdSlash = a.find('/', a.find('/', 5) + 1);
    if (thirdSlash != std::string::npos && SharedPrefix(a, sorted[i]) > thirdSlash) ++sharing;
  }
  EXPECT_GT(sharing, sorted.size() / 2);
  // For 3,000 paths, more than 2,700 must be distinct.
  EXPECT_GT(std::set<std::string>(strings.begin(), strings.end()).size(), strings.size() * 9 / 10);
}

}  // namespace
