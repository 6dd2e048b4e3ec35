// The first entry of each key, found by hashing on several threads, against a plain walk that
// remembers the keys seen.
#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/FirstOccurrences.h"

namespace ombrelis {
namespace {

std::vector<char> FirstsByWalking(const std::vector<std::string>& keys) {
  std::set<std::string> seen;
  std::vector<char> firsts;
  for (const std::string& key : keys) firsts.push_back(seen.insert(key).second);
  return firsts;
}

// Keys drawn from `distinct` of them; hash turns each key into its hash.
std::vector<std::string> RandomKeys(size_t count, size_t distinct, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) keys.push_back("clé " + std::to_string(random() % distinct));
  return keys;
}

std::optional<std::vector<char>> FirstsByHashing(const std::vector<std::string>& keys,
                                                 uint64_t (*hash)(const std::string&), unsigned threads) {
  TaskPool pool(threads);
  return FirstOccurrences(
      keys.size(),
      {.hash = [&](size_t i) { return hash(keys[i]); },
       .key = [&](size_t i, std::string&) { return std::string_view(keys[i]); }},
      pool);
}

uint64_t StandardHash(const std::string& key) { return std::hash<std::string>()(key); }
// Every key in one of a few hashes, all sampled: the table meets keys that share a hash and are not
// the same.
uint64_t FewHashes(const std::string& key) { return key.size() % 3; }

TEST(FirstOccurrencesTest, MarksTheEarliestEntryOfEachKeyWhateverTheThreads) {
  for (const auto hash : {StandardHash, FewHashes}) {
    const std::vector<std::string> keys = RandomKeys(200000, 500, 3);
    const std::vector<char> expected = FirstsByWalking(keys);
    for (const unsigned threads : {1u, 4u, 8u}) {
      const std::optional<std::vector<char>> firsts = FirstsByHashing(keys, hash, threads);
      ASSERT_TRUE(firsts.has_value()) << threads << " threads";
      EXPECT_EQ(*firsts, expected) << threads << " threads";
    }
  }
}

// Where most keys are their own, sorting them all costs less: the caller is told so, whether the
// sample of the hashes shows it or the table fills up first.
TEST(FirstOccurrencesTest, GivesUpWhereFewKeysRepeat) {
  EXPECT_FALSE(FirstsByHashing(RandomKeys(100000, 1000000, 4), StandardHash, 4).has_value());
  // Hashes that all miss the sample: it counts no key, and the table it sizes fills at once.
  const auto unsampled = [](const std::string& key) -> uint64_t {
    return (std::hash<std::string>()(key) & 0x7FFFFFFF) | 0x80000000;
  };
  EXPECT_FALSE(FirstsByHashing(RandomKeys(100000, 50000, 5), unsampled, 4).has_value());
  EXPECT_EQ(FirstsByHashing({}, StandardHash, 2), std::vector<char>{});
}

}  // namespace
}  // namespace ombrelis
