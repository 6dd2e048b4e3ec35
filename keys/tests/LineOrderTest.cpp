#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keys/LineOrder.h"
#include "keys/tests/KeyTestSupport.h"

namespace ombrelis {
namespace {

using testing::InLocale;
using testing::Options;
using testing::ReadOptions;

int Sign(int order) { return (order > 0) - (order < 0); }

constexpr RandomKey kSomeKey{0x0123456789abcdefULL, 0xfedcba9876543210ULL};

LineOrder OrderOf(const Options& options, RandomKey key = kSomeKey) {
  return LineOrder(ReadOptions(options), LocaleRules::Current(), key);
}

struct LineCase {
  Options options;
  std::string a;
  std::string b;
  int sign;
};

void ExpectLineOrders(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    const LineOrder order = OrderOf(c.options);
    const std::string shown = (c.options.empty() ? "" : c.options.back().first + c.options.back().second);
    EXPECT_EQ(Sign(order.CompareLines(c.a, c.b)), c.sign)
        << shown << ": \"" << c.a << "\" with \"" << c.b << '"';
    EXPECT_EQ(Sign(order.CompareLines(c.b, c.a)), -c.sign)
        << shown << ": \"" << c.b << "\" with \"" << c.a << '"';
  }
}

// Without -s and -u, lines whose keys tie are ordered by their bytes, descending only under a
// global -r; with either, they tie; without keys, -u still compares whole lines.
TEST(LineOrderTest, TiedKeysFallBackOnTheWholeLine) {
  ExpectLineOrders({
      {{}, "a", "b", -1},
      {{{"r", ""}}, "a", "b", 1},
      {{}, "", "a", -1},
      {{{"k", "1,1"}}, "x 2", "x 1", 1},
      {{{"s", ""}, {"k", "1,1"}}, "x 2", "x 1", 0},
      {{{"u", ""}, {"k", "1,1"}}, "x 2", "x 1", 0},
      {{{"r", ""}, {"k", "1,1n"}}, "1 b", "1 a", -1},
      {{{"k", "1,1r"}}, "a 2", "a 1", 1},
      {{{"k", "1,1r"}}, "b 1", "a 2", -1},
      {{{"u", ""}}, "a", "a", 0},
      {{{"u", ""}}, "a", "b", -1},
      {{{"f", ""}}, "A", "a", -1},
      {{{"f", ""}, {"u", ""}}, "A", "a", 0},
      {{{"d", ""}}, "a-b", "ab", -1},
      {{{"d", ""}, {"s", ""}}, "a-b", "ab", 0},
      {{{"i", ""}, {"s", ""}},
       "a\x01"
       "b",
       "ab",
       0},
      {{{"k", "2,2n"}, {"k", "1,1"}}, "b 1", "a 2", -1},
      {{{"k", "2,2n"}, {"k", "1,1"}}, "b 2", "a 2", 1},
      {{{"t", ","}, {"k", "2,2"}, {"s", ""}}, "z,,1", "a,,2", 0},
  });
}

TEST(LineOrderTest, TextComparesByTheLocalesCollationOutsideTheCLocale) {
  const InLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok());
  ExpectLineOrders({
      {{}, "e", "é", -1},
      {{}, "é", "f", -1},
      {{}, std::string("a\0b", 3), std::string("a\0c", 3), -1},
      {{{"k", "2,2"}}, "z école", "a École", -1},
      {{{"f", ""}, {"s", ""}}, "é", "É", -1},
      {{{"k", "1,1n"}, {"s", ""}}, "1,5", "1,25", 1},
  });
}

TEST(LineOrderTest, RandomOrderKeepsEqualKeysTogetherAndFollowsItsKey) {
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    std::string line = "k";
    line.append(std::to_string(i % 60)).append(" ").append(std::to_string(i));
    lines.push_back(line);
  }
  const auto sorted = [&](RandomKey key) {
    const LineOrder order = OrderOf({{"k", "1,1R"}, {"s", ""}}, key);
    std::vector<std::string> out = lines;
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto& a, const auto& b) { return order.CompareLines(a, b) < 0; });
    return out;
  };
  const std::vector<std::string> first = sorted(kSomeKey);
  EXPECT_EQ(sorted(kSomeKey), first);
  EXPECT_NE(sorted(RandomKey{1, 2}), first);
  EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), lines.begin()));
  // Each key's lines form one run.
  std::vector<std::string> runs;
  for (const std::string& line : first) {
    const std::string key = line.substr(0, line.find(' '));
    if (runs.empty() || runs.back() != key) runs.push_back(key);
  }
  EXPECT_EQ(runs.size(), 60u);
}

class RandomSourceTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(RandomSourceTest, TheSameSourceGivesTheSameKeyAndAShortOneIsRefused) {
  const std::string source = Write("keys-random-source", "0123456789abcdefand more");
  const RandomKey key = ReadRandomSource(source);
  EXPECT_EQ(ReadRandomSource(source).first, key.first);
  EXPECT_EQ(ReadRandomSource(source).second, key.second);
  EXPECT_NE(ReadRandomSource(Write("keys-other-source", "0123456789abcdeF")).second, key.second);
  try {
    ReadRandomSource(Write("keys-short-source", "short"));
    ADD_FAILURE() << "a source of 5 bytes was accepted";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.what()).find("fin de fichier"), std::string::npos) << error.what();
  }
  EXPECT_THROW(ReadRandomSource(::testing::TempDir() + "keys-no-such-source"), Exception);
  KeyList list = ReadOptions({{"R", ""}, {"random-source", ::testing::TempDir() + "keys-no-such-source"}});
  EXPECT_THROW(LineOrder(list, LocaleRules::Current()), Exception);
}

// Random lines from pieces that every ordering reads something in.
std::string RandomLine(std::mt19937& random) {
  static const std::vector<std::string> pieces = {"a",
                                                  "B",
                                                  "abc",
                                                  "ABC",
                                                  "é",
                                                  "zèbre",
                                                  "-",
                                                  ".",
                                                  "~",
                                                  "1",
                                                  "-1",
                                                  "0",
                                                  "-0",
                                                  "007",
                                                  "1.5",
                                                  "-1.5",
                                                  ".5",
                                                  "1,5",
                                                  "10",
                                                  "99999999999999999999",
                                                  "1e3",
                                                  "0x1A",
                                                  "inf",
                                                  "-inf",
                                                  "nan",
                                                  "1K",
                                                  "2M",
                                                  "-3G",
                                                  "0K",
                                                  "1Q",
                                                  "1R",
                                                  "jan",
                                                  "FEB",
                                                  "dec",
                                                  "Jan",
                                                  "jAN",
                                                  "FEb",
                                                  "mai",
                                                  "1.2",
                                                  "1.10",
                                                  "a~",
                                                  std::string("a\0b", 3),
                                                  std::string(1, '\0'),
                                                  "\x80",
                                                  "\xff",
                                                  "\x01",
                                                  "\x80"
                                                  "5"};
  static const std::vector<std::string> joins = {" ", "  ", "\t", ",", ""};
  std::string line;
  const int count = std::uniform_int_distribution<int>(0, 4)(random);
  for (int i = 0; i < count; ++i) {
    if (i > 0 || random() % 5 == 0) line += joins[random() % joins.size()];
    line += pieces[random() % pieces.size()];
  }
  return line;
}

int CompareEncodings(const std::string& a, const std::string& b) { return Sign(a.compare(b)); }

void ExpectEncodingsAgree(const Options& options) {
  const LineOrder order = OrderOf(options);
  ASSERT_TRUE(order.HasEncoding()) << options.back().first << options.back().second;
  std::mt19937 random(12345);
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.push_back(RandomLine(random));
  std::vector<std::string> encodings;
  for (const std::string& line : lines) encodings.push_back(order.Encode(line));
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t j = i; j < lines.size(); j += 1 + j % 7) {
      ASSERT_EQ(CompareEncodings(encodings[i], encodings[j]), Sign(order.CompareLines(lines[i], lines[j])))
          << options.back().first << options.back().second << ": \"" << lines[i] << "\" with \"" << lines[j]
          << '"';
    }
  }
}

const std::vector<Options> kEncodedOptionSets = {
    {},
    {{"r", ""}},
    {{"u", ""}},
    {{"f", ""}},
    {{"d", ""}},
    {{"i", ""}},
    {{"f", ""}, {"d", ""}},
    {{"n", ""}},
    {{"n", ""}, {"r", ""}},
    {{"h", ""}},
    {{"M", ""}},
    {{"g", ""}},
    {{"R", ""}},
    {{"k", "2,2n"}},
    {{"k", "2,2nr"}, {"k", "1,1"}},
    {{"k", "1,1M"}, {"k", "2,2h"}, {"s", ""}},
    {{"t", ","}, {"k", "2,2"}, {"k", "1,1nr"}},
    {{"k", "2b,2f"}, {"u", ""}},
    {{"k", "1,1g"}, {"r", ""}},
    {{"k", "1,1di"}, {"k", "2"}},
    {{"b", ""}, {"k", "2,2"}, {"k", "1.2,1.3"}},
    {{"k", "1,1Rr"}, {"s", ""}},
    {{"k", "3,1"}},
    {{"k", "1.3b,2.2"}, {"n", ""}},
    {{"V", ""}},
    {{"k", "2,2V"}, {"k", "1,1Vr"}, {"s", ""}},
    {{"V", ""}, {"f", ""}, {"u", ""}},
    // A first key from the line's start, then the rest of the line; the whole line in capitals,
    // then the case of its letters.
    {{"t", ","}, {"k", "1,1"}},
    {{"k", "1.1,1.2"}, {"k", "2n"}, {"r", ""}},
    {{"k", "1"}, {"k", "1,1f"}},
    {{"f", ""}, {"r", ""}},
    {{"k", "1f"}},
    {{"k", "1bf"}},
};

TEST(LineOrderTest, EncodingsCompareAsTheLinesDoInTheCLocale) {
  for (const Options& options : kEncodedOptionSets) ExpectEncodingsAgree(options);
}

// In French, text has no byte form, but numbers, sizes and months do, when no text decides last.
TEST(LineOrderTest, EncodingsOfNumbersAndMonthsAgreeInFrench) {
  const InLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok());
  for (const Options& options : std::vector<Options>{{{"n", ""}, {"s", ""}},
                                                     {{"k", "1,1M"}, {"k", "2,2h"}, {"u", ""}},
                                                     {{"k", "1,1g"}, {"k", "2,2nr"}, {"s", ""}}}) {
    ExpectEncodingsAgree(options);
  }
  EXPECT_FALSE(OrderOf({}).HasEncoding());
  EXPECT_FALSE(OrderOf({{"n", ""}}).HasEncoding());
  EXPECT_FALSE(OrderOf({{"k", "1,1f"}, {"s", ""}}).HasEncoding());
}

// One key compared by the collation leaves the whole order without a form, whatever the others have.
TEST(LineOrderTest, CollatedTextHasNoEncoding) {
  const InLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok());
  const LineOrder order = OrderOf({{"k", "2,2V"}, {"k", "1,1"}, {"s", ""}});
  EXPECT_TRUE(order.KeyHasEncoding(0));
  EXPECT_FALSE(order.KeyHasEncoding(1));
  EXPECT_FALSE(order.HasEncoding());
}

}  // namespace
}  // namespace ombrelis
