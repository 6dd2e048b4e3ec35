#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sort/BigStack.h"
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

// Texts that share their first `shared` characters, then end in up to two of their own, some
// in code 0, which counts as padding: many tie, some only once padded.
Strings SharingPrefix(int count, int shared) {
  std::mt19937 rng(static_cast<unsigned>(20 + shared));
  const std::string prefix = RandomText(rng, shared, shared, "abc");
  Strings texts;
  for (int i = 0; i < count; ++i) texts.push_back(prefix + RandomText(rng, 0, 2, "\0\1pq\xFF"s));
  return texts;
}

// A long text alone or followed by one more character: the texts agree on every character they
// both have, and only what the longer has past the other's end, against the padding, tells them
// apart, or (code 0) does not.
Strings EndingOrGoingOn(int count, int shared, char more) {
  Strings texts = RandomTexts(count, 0, 1, std::string(1, more), 24);
  const std::string prefix(static_cast<size_t>(shared), 'e');
  for (std::string& s : texts) s = prefix + s;
  return texts;
}

// Texts of one length that differ at most in their last character.
Strings EqualButLast(int count, int length) {
  Strings texts = RandomTexts(count, 1, 1, "\0az\xFF"s, 21);
  const std::string shared(static_cast<size_t>(length - 1), 'm');
  for (std::string& s : texts) s = shared + s;
  return texts;
}

// Copies of one text but two, the second of the list and the last but one, which differ from it
// far in: the last but one first, so that only the threads' parts of the list that hold them see
// how far all strings agree.
Strings EqualButTwo(int count, int length) {
  Strings texts(static_cast<size_t>(count), std::string(static_cast<size_t>(length), 'm'));
  texts[1][static_cast<size_t>(length * 2 / 3)] = 'n';
  texts[static_cast<size_t>(count - 2)][static_cast<size_t>(length / 3)] = 'l';
  return texts;
}

// Runs of copies of a few long texts, shuffled among texts that differ from one of them in a single
// character anywhere: the copies form long equal groups beside groups that part late.
Strings EqualRunsAmongDistinct(int count, int length) {
  std::mt19937 rng(22);
  const Strings bases = RandomTexts(8, length, length, "ab", 23);
  Strings texts;
  for (int i = 0; i < count; ++i) {
    std::string s = bases[std::uniform_int_distribution<size_t>(0, bases.size() - 1)(rng)];
    if (i % 3 == 0) s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng)] = 'c';
    texts.push_back(s);
  }
  return texts;
}

struct ListCase {
  std::string name;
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
// Enough strings for several threads to share one pass over a group, under ThreadSanitizer too.
constexpr int kManyForShared = 70000;

// Depths that end inside, at and past the characters a list's strings share.
std::vector<int32_t> DepthsAround(int32_t shared) { return {1, shared - 1, shared, shared + 1, INT32_MAX}; }

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ParallelStringSortCases : public ::testing::TestWithParam<ListCase> {};

// The bucket string sort nests a level for each character strings share: on a prefix of 100,000
// characters that takes more stack than the main thread has. Only the pages touched are paid for.
constexpr uint64_t kModelStackBytes = uint64_t{1} << 30;

TStringList BucketSorted(const TStringList& input, int32_t depth, uint8_t direction) {
  TStringList sorted = input;
  RunWithStack(
      kModelStackBytes, [&] { BucketStringSort(sorted, depth, direction); }, Placement::AnyProcessor);
  return sorted;
}

// Whether sorted holds the very strings of expected, place by place; the first that differs otherwise.
testing::AssertionResult SameStringsInPlace(const TStringList& sorted, const TStringList& expected) {
  if (sorted.Count() != expected.Count()) return testing::AssertionFailure() << sorted.Count() << " strings";
  for (int32_t i = 0; i < sorted.Count(); ++i) {
    if (sorted.Get(i).Data() != expected.Get(i).Data()) {
      return testing::AssertionFailure()
             << "position " << i << " of " << sorted.Count() << ": \"" << sorted.Get(i).View()
             << "\" instead of \"" << expected.Get(i).View() << "\"";
    }
  }
  return testing::AssertionSuccess();
}

// The same strings, the very same shared ones, in the same places as the bucket string sort puts
// them: order and stability at once, since equal texts are told apart by where they live. Sorting a
// copy of the list along the list itself moves the copy's strings to the same places, and leaves
// the list as it was or sorts it the same.
TEST_P(ParallelStringSortCases, PutsEveryStringWhereTheBucketSortPutsIt) {
  const ListCase& c = GetParam();
  const TStringList input = ListOf(c.make());
  for (const int32_t depth : c.depths) {
    for (const uint8_t direction : {uint8_t{1}, uint8_t{0}, uint8_t{7}}) {
      const TStringList expected = BucketSorted(input, depth, direction);
      const SortKey key{Ordering::CharacterCodes, depth, DirectionOfWindowByte(direction)};
      for (const unsigned threads : c.threads) {
        TStringList sorted = input;
        ParallelStringSort(sorted, key, threads);
        ASSERT_TRUE(SameStringsInPlace(sorted, expected))
            << "depth " << depth << ", direction " << int(direction) << ", " << threads << " threads";
      }
      // Along, on the most threads of the case: the keys left as they were one way, sorted the others.
      const AlongKeys keysAfter = direction == 1 ? AlongKeys::kLeft : AlongKeys::kSortedToo;
      TStringList keys = input;
      TStringList along = input;
      ParallelSortAlong(keys, along, key, c.threads.back(), keysAfter);
      ASSERT_TRUE(SameStringsInPlace(along, expected))
          << "along, depth " << depth << ", direction " << int(direction);
      ASSERT_TRUE(SameStringsInPlace(keys, keysAfter == AlongKeys::kLeft ? input : expected));
    }
  }
}

// The moved list's entries need not be the keys: each goes where its key goes.
TEST(ParallelStringSortTest, SortingAlongMovesEachEntryWhereItsKeyGoes) {
  TStringList keys = ListOf({"pomme", "abricot", "poire", "abricot", "figue"});
  TStringList list = ListOf({"0", "1", "2", "3", "4"});
  ParallelSortAlong(keys, list, SortKey{Ordering::CharacterCodes}, 2, AlongKeys::kLeft);
  EXPECT_EQ(TextsOf(list), (Strings{"1", "3", "4", "2", "0"}));
  EXPECT_EQ(TextsOf(keys), (Strings{"pomme", "abricot", "poire", "abricot", "figue"}));
  ParallelSortAlong(keys, list, SortKey{Ordering::CharacterCodes}, 2, AlongKeys::kSortedToo);
  EXPECT_EQ(TextsOf(list), (Strings{"3", "2", "0", "4", "1"}));
  EXPECT_EQ(TextsOf(keys), (Strings{"abricot", "abricot", "figue", "poire", "pomme"}));
  TStringList shorter = ListOf({"0"});
  EXPECT_THROW(ParallelSortAlong(keys, shorter, SortKey{Ordering::CharacterCodes}, 2, AlongKeys::kLeft),
               std::invalid_argument);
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
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// Lists whose groups pass at once over long shared prefixes, or find themselves equal: prefixes on
// both sides of a word's edge and far longer, equal lists, and equal runs among strings that part
// late; on one thread, on two, and on several that share the passes over one group.
std::vector<ListCase> SharedPrefixCases() {
  std::vector<ListCase> cases;
  // How many characters the strings share, and how many strings there are: 17,000 or more go to
  // more than one thread.
  const std::pair<int, int> sharings[] = {{7, 3000},     {8, 3000},     {9, 3000},
                                          {15, 3000},    {16, 3000},    {17, 3000},
                                          {1000, 17000}, {100000, 100}, {17, kManyForShared}};
  for (const auto& [shared, count] : sharings) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's own record of the calls in progress holds 65,536 at most, which the model's
    // level per character overflows; and so few strings are sorted on one thread anyway.
    if (shared == 100000) continue;
#endif
    cases.push_back({"Sharing" + std::to_string(shared) + "Among" + std::to_string(count),
                     [=] { return SharingPrefix(count, shared); }, DepthsAround(shared),
                     count == kManyForShared ? kSomeThreadCounts : kEveryThreadCount});
  }
  cases.push_back({"WhollyEqualLong", [] { return Strings(20000, std::string(1000, 'w')); },
                   DepthsAround(1000), kEveryThreadCount});
  cases.push_back({"ManyWhollyEqualLong", [] { return Strings(kManyForShared, std::string(300, 'w')); },
                   DepthsAround(300), kSomeThreadCounts});
  for (const char more : {'\0', '\1'}) {
    cases.push_back({"EndingOrGoingOnWithCode" + std::to_string(int{more}),
                     [=] { return EndingOrGoingOn(3000, 1000, more); }, DepthsAround(1000),
                     kEveryThreadCount});
  }
  cases.push_back({"ManyEqualButTwoLong", [] { return EqualButTwo(kManyForShared, 300); }, DepthsAround(100),
                   kSomeThreadCounts});
  cases.push_back(
      {"EqualButLast", [] { return EqualButLast(17000, 1000); }, DepthsAround(1000), kEveryThreadCount});
  cases.push_back({"EqualRunsAmongDistinct", [] { return EqualRunsAmongDistinct(20000, 200); },
                   DepthsAround(200), kEveryThreadCount});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SharedPrefixes, ParallelStringSortCases, ::testing::ValuesIn(SharedPrefixCases()),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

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

// The order of levels as a plain comparison: each level's keys read through its table, compared
// padded with code 0, then the next level's where they tie.
class LevelsModel {
 public:
  explicit LevelsModel(const std::vector<SortLevel>& levels) {
    for (const SortLevel& level : levels) {
      std::vector<std::string> keys;
      for (int32_t i = 0; i < level.strings->Count(); ++i) keys.push_back(KeyOf(level, static_cast<uint32_t>(i)));
      keys_.push_back(std::move(keys));
      ascending_.push_back(level.key.Ascending());
    }
  }

  bool Before(uint32_t a, uint32_t b) const {
    for (size_t level = 0; level < keys_.size(); ++level) {
      if (const int order = ComparePadded(keys_[level][a], keys_[level][b]); order != 0)
        return ascending_[level] ? order < 0 : order > 0;
    }
    return false;
  }

 private:
  static std::string KeyOf(const SortLevel& level, uint32_t index) {
    std::string text(level.strings->Get(static_cast<int32_t>(index)).View());
    if (level.spans) text = text.substr(level.spans[index].start, level.spans[index].length);
    if (level.table) {
      for (char& c : text) c = static_cast<char>(level.table[uint8_t(c)]);
    }
    return text;
  }

  static int ComparePadded(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const int x = i < a.size() ? uint8_t(a[i]) : 0;
      const int y = i < b.size() ? uint8_t(b[i]) : 0;
      if (x != y) return x - y;
    }
    return 0;
  }

  std::vector<std::vector<std::string>> keys_;
  std::vector<bool> ascending_;
};

// Lines of fields parted by commas, the first field's span their key: letters of both cases, read in
// capitals or as they stand, then the whole lines where the keys tie, in every pair of directions. The
// same strings, in the same places, as a stable sort by the model puts them.
TEST(ParallelStringSortTest, LevelsOrderTheTiesOfTheLevelBefore) {
  // Short keys of mixed letters, and long ones mostly of one letter in either case: those tie in
  // capitals far past their first words.
  Strings texts = RandomTexts(kMany / 2, 0, 14, "aAbB,,c\xE9", 31);
  for (const std::string& text : RandomTexts(kMany / 2, 8, 30, "aAaAaAaAaAb,", 32)) texts.push_back(text);
  const TStringList lines = ListOf(texts);
  std::vector<KeySpan> spans;
  for (const std::string& text : texts) {
    const size_t comma = std::min(text.find(','), text.size());
    spans.push_back({0, static_cast<uint32_t>(comma)});
  }
  uint8_t capitals[256];
  for (int c = 0; c < 256; ++c) capitals[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const TStringList shorter = ListOf({"a"});
  for (const uint8_t* table : {static_cast<const uint8_t*>(capitals), static_cast<const uint8_t*>(nullptr)}) {
    for (const Direction first : {Direction::Ascending, Direction::Descending}) {
      for (const Direction second : {Direction::Ascending, Direction::Descending}) {
        const std::vector<SortLevel> levels = {
            {.strings = &lines, .spans = spans.data(), .table = table, .key = {.direction = first}},
            // Where the keys are read as they stand, the lines begin with them.
            {.strings = &lines,
             .key = {Ordering::CharacterCodes, kWholeLine, second},
             .beginsWithKeyBefore = table == nullptr}};
        std::vector<uint32_t> places(texts.size());
        for (uint32_t i = 0; i < places.size(); ++i) places[i] = i;
        const LevelsModel model(levels);
        std::stable_sort(places.begin(), places.end(), [&](uint32_t a, uint32_t b) { return model.Before(a, b); });
        TStringList expected;
        for (const uint32_t place : places) expected.Add(lines.Get(static_cast<int32_t>(place)));
        TStringList sorted = lines;
        ParallelSortByLevels(sorted, levels, 4);
        ASSERT_TRUE(SameStringsInPlace(sorted, expected))
            << (table ? "capitals, " : "bytes, ") << int(first) << " then " << int(second);
      }
    }
  }
  TStringList list = lines;
  const SortLevel wrong{.strings = &shorter};
  EXPECT_THROW(ParallelSortByLevels(list, {&wrong, 1}, 2), std::invalid_argument);
}
