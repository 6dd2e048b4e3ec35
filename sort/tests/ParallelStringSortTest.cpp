#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sort/BucketStringSort.h"
#include "sort/ParallelStringSort.h"
#include "sort/tests/SortTestLists.h"
#include "testsupport/ProcessStatus.h"

using namespace ombrelis;

namespace {

using namespace std::string_literals;

// Large enough for the threads to split groups together and to hand parts to each other; smaller
// under ThreadSanitizer, which runs the threads ten times slower yet still sees every hand-over.
#if defined(__SANITIZE_THREAD__)
constexpr int kMany = 40000;
#else
constexpr int kMany = 150000;
#endif

std::string RandomText(std::mt19937& rng, int shortest, int longest, const std::string& alphabet) {
  std::string s(static_cast<size_t>(std::uniform_int_distribution<int>(shortest, longest)(rng)), ' ');
  for (char& c : s) c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
  return s;
}

std::string EveryByte() {
  std::string bytes(256, '\0');
  for (int code = 0; code < 256; ++code) bytes[static_cast<size_t>(code)] = static_cast<char>(code);
  return bytes;
}

Strings RandomTexts(int count, int shortest, int longest, const std::string& alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  Strings texts;
  for (int i = 0; i < count; ++i) texts.push_back(RandomText(rng, shortest, longest, alphabet));
  return texts;
}

Strings Letters(int count, int shortest, int longest) {
  return RandomTexts(count, shortest, longest, "abcdefghijklmnopqrstuvwxyz", 11);
}

// Strings that share a long prefix and differ, if at all, in a few letters after it.
Strings SharedPrefix(int count, int prefix) {
  Strings texts = RandomTexts(count, 0, 3, "ab", 12);
  for (std::string& s : texts) s = std::string(static_cast<size_t>(prefix), 'x') + s;
  return texts;
}

// A few texts over and over, some of them prefixes of others.
Strings FewDistinct(int count) {
  const Strings distinct = {"b", "abc", "ab", "", "abc\0"s, "zz"};
  std::mt19937 rng(13);
  Strings texts;
  for (int i = 0; i < count; ++i) texts.push_back(distinct[std::uniform_int_distribution<size_t>(0, 5)(rng)]);
  return texts;
}

// Texts that agree up to either side of a word's edge: 7, 8, 9, 15, 16 and 17 shared characters.
Strings AroundWordEdges(int count) {
  std::mt19937 rng(14);
  Strings texts;
  const int shared[] = {7, 8, 9, 15, 16, 17};
  for (int i = 0; i < count; ++i) {
    const int prefix = shared[std::uniform_int_distribution<int>(0, 5)(rng)];
    texts.push_back(std::string(static_cast<size_t>(prefix), 'q') + RandomText(rng, 0, 2, "\0\1pq\xFF"s));
  }
  return texts;
}

// Each text is a prefix of the next, shuffled, with duplicates.
Strings PrefixChain(int longest) {
  Strings texts;
  for (int length = 0; length <= longest; ++length) {
    texts.push_back(std::string(static_cast<size_t>(length), 'a'));
    if (length % 3 == 0) texts.push_back(std::string(static_cast<size_t>(length), 'a'));
  }
  std::shuffle(texts.begin(), texts.end(), std::mt19937(15));
  return texts;
}

struct ListCase {
  const char* name;
  std::function<Strings()> make;
  std::vector<int32_t> depths;
  std::vector<unsigned> threads;
};

const std::vector<int32_t> kEveryDepth = {INT32_MIN, 0, 1, 2, 7, 8, 9, 16, 250, INT32_MAX};
const std::vector<int32_t> kSomeDepths = {3, 12, INT32_MAX};
// A list gets at most one thread per few thousand strings, so that the small lists below run on
// one or two threads and the large ones on as many as asked.
const std::vector<unsigned> kEveryThreadCount = {0, 1, 2, 3, 8};
const std::vector<unsigned> kSomeThreadCounts = {1, 4, 16};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ParallelStringSortCases : public ::testing::TestWithParam<ListCase> {};

// The same strings, the very same shared ones, in the same places as the bucket string sort puts
// them: order and stability at once, since equal texts are told apart by where they live.
TEST_P(ParallelStringSortCases, PutsEveryStringWhereTheBucketSortPutsIt) {
  const ListCase& c = GetParam();
  const TStringList input = ListOf(c.make());
  for (const int32_t depth : c.depths) {
    for (const uint8_t direction : {uint8_t{1}, uint8_t{0}, uint8_t{7}}) {
      TStringList expected = input;
      BucketStringSort(expected, depth, direction);
      const SortKey key{Ordering::CharacterCodes, depth, DirectionOfWindowByte(direction)};
      for (const unsigned threads : c.threads) {
        TStringList sorted = input;
        ParallelStringSort(sorted, key, threads);
        ASSERT_EQ(sorted.Count(), expected.Count());
        for (int32_t i = 0; i < sorted.Count(); ++i) {
          ASSERT_EQ(sorted.Get(i).Data(), expected.Get(i).Data())
              << "position " << i << " of " << sorted.Count() << ", depth " << depth << ", direction "
              << int(direction) << ", " << threads << " threads: \"" << sorted.Get(i).View()
              << "\" instead of \"" << expected.Get(i).View() << "\"";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ParallelStringSortCases,
    ::testing::Values(
        ListCase{"Empty", [] { return Strings{}; }, kEveryDepth, kEveryThreadCount},
        ListCase{"One", [] { return Strings{"seul"}; }, kEveryDepth, kEveryThreadCount},
        ListCase{"Letters", [] { return Letters(3000, 0, 30); }, kEveryDepth, kEveryThreadCount},
        ListCase{"EveryByteValue", [] { return RandomTexts(3000, 0, 12, EveryByte(), 16); }, kEveryDepth,
                 kEveryThreadCount},
        ListCase{"CodesZeroAndOne", [] { return RandomTexts(3000, 0, 20, "\0\1"s, 17); }, kEveryDepth,
                 kEveryThreadCount},
        ListCase{"EmptyStrings", [] { return RandomTexts(5000, 0, 1, "\0a"s, 18); }, kEveryDepth,
                 kEveryThreadCount},
        ListCase{"AllEqual", [] { return Strings(20000, "pareil"); }, kSomeDepths, kEveryThreadCount},
        ListCase{"FewDistinct", [] { return FewDistinct(20000); }, kEveryDepth, kEveryThreadCount},
        ListCase{"LongSharedPrefix",
                 [] { return SharedPrefix(2000, 300); },
                 {1, 299, 300, 301, INT32_MAX},
                 kEveryThreadCount},
        ListCase{"AroundWordEdges", [] { return AroundWordEdges(5000); }, kEveryDepth, kEveryThreadCount},
        ListCase{"PrefixChain", [] { return PrefixChain(300); }, kEveryDepth, kEveryThreadCount},
        ListCase{"ManyLetters", [] { return Letters(kMany, 1, 12); }, kSomeDepths, kSomeThreadCounts},
        ListCase{"ManyFewDistinct", [] { return FewDistinct(kMany); }, kSomeDepths, kSomeThreadCounts},
        ListCase{"ManyAllEqual", [] { return Strings(kMany, "le même texte, encore"); }, kSomeDepths,
                 kSomeThreadCounts},
        ListCase{"ManySharedPrefix", [] { return SharedPrefix(kMany, 40); }, kSomeDepths, kSomeThreadCounts},
        ListCase{"ManyTwoLetters", [] { return RandomTexts(kMany, 0, 24, "ab", 19); }, kSomeDepths,
                 kSomeThreadCounts}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The window's direction byte, as the window hands it to its sorts: any value other than 1 descends.
TEST(ParallelStringSortTest, AnyWindowDirectionOtherThanOneIsDescending) {
  for (const uint8_t direction : {uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
    const SortKey key{Ordering::CharacterCodes, 250, DirectionOfWindowByte(direction)};
    EXPECT_EQ(SortedBy([](TStringList& l, const SortKey& k) { ParallelStringSort(l, k, 3); },
                       {"b", "c", "a", "cc"}, key),
              (Strings{"cc", "c", "b", "a"}));
  }
}

// Two strings of ten million characters that differ only in their last: the sort reads each
// character once, with no level per character, and holds little beyond the strings.
TEST(ParallelStringSortTest, WholeStringsSharingTenMillionCharacters) {
  constexpr size_t kShared = 10'000'000;
  const std::string prefix(kShared, 'x');
  TStringList list = ListOf({prefix + "b", prefix + "a", prefix + "b"});
  const char* const firstB = list.Get(0).Data();
  std::ofstream("/proc/self/clear_refs") << "5";
  const uint64_t before = ProcessStatusBytes("VmHWM");
  ParallelStringSort(list, {Ordering::CharacterCodes, INT32_MAX, Direction::Ascending}, 4);
  const uint64_t growth = ProcessStatusBytes("VmHWM") - before;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0).View().substr(kShared), "a");
  EXPECT_EQ(list.Get(1).Data(), firstB);
  EXPECT_EQ(list.Get(2).View().substr(kShared), "b");
  // A level per character would hold gigabytes; the threads' own start, under the address sanitizer
  // above all, takes some tens of megabytes.
  EXPECT_LT(growth, 4 * kShared * list.Count()) << "peak grew by " << growth << " bytes";
  ParallelStringSort(list, {Ordering::CharacterCodes, INT32_MAX, Direction::Descending}, 1);
  EXPECT_EQ(list.Get(0).Data(), firstB);
  EXPECT_EQ(list.Get(2).View().substr(kShared), "a");
}

}  // namespace
