/*
 * Runs several string sorts through the same checks against a plain model. The model tests build
 * texts, sort them with the peer given as parameter, and compare the output's cut keys with the
 * input's cut keys put in order separately. Two of them also compare the whole texts of input and
 * output, both sorted, since matching keys alone would not show a change past the depth. The last
 * test looks at the list itself, to see which string objects ended up in it.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sort/PeerSorts.h"
#include "sort/tests/SortTestLists.h"

using namespace ombrelis;

namespace {

// One signature for all peers, so that a single test body can run any of them through the pointer.
struct Peer {
  const char* name;
  void (*sort)(TStringList& list, const SortKey& key);
};

// The shared signature has no room for a thread count, so this wrapper and the next fix one.
void ParallelStdSortOnThreeThreads(TStringList& list, const SortKey& key) {
  ParallelStdSortOnThreads(list, key, 3);
}

void ParallelStdSortOnOneThread(TStringList& list, const SortKey& key) {
  ParallelStdSortOnThreads(list, key, 1);
}

const Peer kPeers[] = {
    {"StdSort", StdSortByPrefix},
    {"StdStableSort", StdStableSortByPrefix},
    {"Multikey", MultikeyQuickSort},
    {"Boost", BoostStringSort},
    {"ParallelStdSort", ParallelStdSort},
    {"ParallelStdSortOnThreeThreads", ParallelStdSortOnThreeThreads},
    {"ParallelStdSortOnOneThread", ParallelStdSortOnOneThread},
};

// An independent model of the peers' order: the first depth bytes, unsigned, as std::string compares
// them once cut, a prefix that ends first coming first; ties stay as they came, so only the keys of
// a peer's output are compared with it.
Strings Keys(const Strings& texts, int32_t depth) {
  Strings keys;
  // Raising depth to 0 matters: -1 cast to size_t would be huge and keep the whole string instead
  // of none of it. A depth past the end is cut by substr.
  for (const std::string& s : texts) keys.push_back(s.substr(0, static_cast<size_t>(std::max(depth, 0))));
  return keys;
}

Strings ModelKeys(const Strings& input, int32_t depth, bool ascending) {
  Strings keys = Keys(input, depth);
  const auto byteLess = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // Plain char may be signed: without the casts code 255 would count as -1 and come before 65.
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  std::sort(keys.begin(), keys.end(), byteLess);
  // Reversing is enough for descending, because keys that tie are the same bytes and their swap
  // can't be seen.
  if (!ascending) std::reverse(keys.begin(), keys.end());
  return keys;
}

Strings RandomTexts(std::mt19937& rng, int count, int maxLength, int alphabet) {
  // With alphabet 2 only codes 0 and 255 occur, with 4 all of these. Any other alphabet but 256
  // must stay at 4 or below, or the index leaves the table.
  constexpr unsigned char kFewCodes[] = {0, 255, 65, 128};
  Strings texts;
  for (int i = 0; i < count; ++i) {
    std::string s(static_cast<size_t>(std::uniform_int_distribution<int>(0, maxLength)(rng)), '\0');
    for (char& c : s) {
      const int code = std::uniform_int_distribution<int>(0, alphabet - 1)(rng);
      c = static_cast<char>(alphabet == 256 ? code : kFewCodes[code]);
    }
    texts.push_back(s);
  }
  return texts;
}

class PeerSortsTest : public ::testing::TestWithParam<Peer> {};

TEST_P(PeerSortsTest, OrdersByThePrefixBytesInBothDirections) {
  std::mt19937 rng(31);
  // Sizes on both sides of the points where the libraries change method (a radix pass from a few
  // hundred strings, parallel work from a few thousand).
  for (const int count : {0, 1, 2, 17, 255, 300, 1000, 6000}) {
    for (const int alphabet : {2, 4, 256}) {
      const Strings input = RandomTexts(rng, count, count > 1000 ? 10 : 14, alphabet);
      // Depths -1 and 0 make every key empty, so only the comparison of whole texts tells anything
      // there; 250 is past the longest text, 14.
      for (const int32_t depth : {-1, 0, 1, 3, 250}) {
        for (const Direction direction : {Direction::Ascending, Direction::Descending}) {
          const SortKey key{Ordering::Bytes, depth, direction};
          const Strings output = SortedBy(GetParam().sort, input, key);
          ASSERT_EQ(Keys(output, depth), ModelKeys(input, depth, key.Ascending()))
              << count << " strings, alphabet " << alphabet << ", depth " << depth << ", ascending "
              << key.Ascending();
          Strings sortedOutput = output, sortedInput = input;
          std::sort(sortedOutput.begin(), sortedOutput.end());
          std::sort(sortedInput.begin(), sortedInput.end());
          ASSERT_EQ(sortedOutput, sortedInput) << "not the same strings";
        }
      }
    }
  }
}

TEST_P(PeerSortsTest, SortsLongSharedPrefixesAndDuplicates) {
  Strings input;
  const std::string prefix(300, 'q');
  // 3000 strings over 700 endings: 0 to 199 come five times, the others four.
  for (int i = 0; i < 3000; ++i) input.push_back(prefix + std::to_string(i % 700));
  // Runs of 0 to 399 letters, so some end inside the shared prefix and some outrun it.
  for (int i = 0; i < 400; ++i) input.push_back(std::string(static_cast<size_t>(i), 'q'));
  std::shuffle(input.begin(), input.end(), std::mt19937(8));
  // 100 cuts inside the prefix; 302 keeps two digits, so endings 12 and 123 tie; 1000 takes whole
  // strings.
  for (const int32_t depth : {100, 302, 1000}) {
    const SortKey ascending{Ordering::Bytes, depth, Direction::Ascending};
    const SortKey descending{Ordering::Bytes, depth, Direction::Descending};
    ASSERT_EQ(Keys(SortedBy(GetParam().sort, input, ascending), depth), ModelKeys(input, depth, true))
        << depth;
    ASSERT_EQ(Keys(SortedBy(GetParam().sort, input, descending), depth), ModelKeys(input, depth, false))
        << depth;
  }
}

// Lists whose strings share long prefixes: up to a short tail (some ending with the prefix, some
// going on in code 0), wholly, up to their last character, or in runs of copies among strings that
// part from them far in. The sorts that go a character at a time pass over such prefixes at once.
TEST_P(PeerSortsTest, SortsListsSharingLongPrefixes) {
  struct ListCase {
    std::string name;
    Strings texts;
    int32_t shared;
  };
  std::mt19937 rng(41);
  std::vector<ListCase> cases;
  for (const int shared : {7, 8, 9, 15, 16, 17, 1000, 100000}) {
    // Only 60 texts at the longest prefix, about 6 million characters; 2000 would take 200
    // million.
    Strings texts = RandomTexts(rng, shared == 100000 ? 60 : 2000, 2, 4);
    for (std::string& s : texts) s = std::string(static_cast<size_t>(shared), 'p') + s;
    cases.push_back({"sharing " + std::to_string(shared), texts, shared});
  }
  cases.push_back({"wholly equal", Strings(2000, std::string(1000, 'w')), 1000});
  Strings lasts = RandomTexts(rng, 2000, 1, 4);
  // An empty draw becomes "A", so all texts are 1000 long and can differ only in the last
  // character.
  for (std::string& s : lasts) s = std::string(999, 'm') + (s.empty() ? "A" : s);
  cases.push_back({"equal but the last", lasts, 999});
  const Strings bases = RandomTexts(rng, 5, 500, 2);
  Strings runs;
  for (int i = 0; i < 2000; ++i) {
    std::string s = bases[static_cast<size_t>(i) % bases.size()];
    // The bases hold only codes 0 and 255, so a 'B' always makes the copy differ from its base. A
    // base may be empty, and size() - 1 would then wrap around.
    if (i % 3 == 0 && !s.empty()) s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng)] = 'B';
    runs.push_back(s);
  }
  // These strings share no set length; 250 only places the tested depths about midway in the
  // longest possible base.
  cases.push_back({"equal runs among distinct", runs, 250});
  for (const ListCase& c : cases) {
    // For the prefix lists, shared + 2 already covers the longest tail.
    for (const int32_t depth : {1, c.shared, c.shared + 2, INT32_MAX}) {
      for (const Direction direction : {Direction::Ascending, Direction::Descending}) {
        const Strings output = SortedBy(GetParam().sort, c.texts, SortKey{Ordering::Bytes, depth, direction});
        const bool ascending = direction == Direction::Ascending;
        ASSERT_EQ(Keys(output, depth), ModelKeys(c.texts, depth, ascending))
            << c.name << ", depth " << depth << (ascending ? ", ascending" : ", descending");
        Strings sortedOutput = output, sortedInput = c.texts;
        std::sort(sortedOutput.begin(), sortedOutput.end());
        std::sort(sortedInput.begin(), sortedInput.end());
        ASSERT_EQ(sortedOutput, sortedInput) << c.name << ": not the same strings";
      }
    }
  }
}

TEST_P(PeerSortsTest, SortsInPlaceAndSharesTheStrings) {
  TStringList list = ListOf({"b", "c", "a"});
  // The address is taken before sorting: finding it again at place 0 shows that the same string
  // was moved there, not a copy of its text.
  const char* a = list.Get(2).Data();
  GetParam().sort(list, {Ordering::Bytes, 250});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0).Data(), a);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerSortsTest, ::testing::ValuesIn(kPeers),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                           // The test framework needs these names to be unique and made of letters
                           // and digits, which holds for new entries in the table too.
                           return std::string(info.param.name);
                         });

}  // namespace
