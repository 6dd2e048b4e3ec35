// The sort of whole lines by their collation prefixes must give exactly std::stable_sort's order by
// the full comparison (strcoll piece by piece, then bytes), in each collating locale: on the lines
// where a prefix could go wrong, with limits lowered so that each line goes through the cut
// prefixes and the later chunks, and on lists long enough that the work is shared among threads.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/CollatedSort.h"
#include "keys/LineOrder.h"
#include "testsupport/InLocale.h"

namespace ombrelis {
namespace {

using namespace std::string_literals;

const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
const std::string kLong = kLetters + kLetters + kLetters + kLetters;  // beyond several chunks

// Groups of lines that tie or nearly tie, the places where a prefix would betray itself.
const std::vector<std::vector<std::string>> kTrickyGroups = {
    {"e", "é", "É", "E", "école", "École", "ecole", "Ecole", "écolé", "f"},
    {"œuf", "oeuf", "Œuf", "OEuf", "oe", "œ", "æ", "ae", "ss", "ß", "s"},
    {"a-b", "ab", "a b", "a'b", "a\tb", "a/b", "-ab", "ab-", "'", "-", " ", "\x01",
     "a\x01"
     "b",
     "a\x7f"
     "b"},
    {"a\0b"s, "a\0a"s, "a"s, "\0"s, "\0a"s, ""s, "a\0"s, "b\0a"s, kLong + "\0b"s, kLong + "\0a"s},
    {"\xc3", "\xc3(", "\xff", "a\xc3", "a\xff", "\xe9",
     "\xe9"
     "cole",
     "\xc9"
     "cole",
     "\xa9", "e\xcc\x81"},
    {"0", "9", "10", "1", "a1", "a10", "A1", "1a"},
    // Printable ASCII, whose weights the sort puts together from each character's own: ignorable
    // punctuation at and around the places a cut may fall, elements with an apostrophe.
    {"/usr/share/" + kLetters + "/a", "/usr/share/" + kLetters + "/b", "usr/share/" + kLetters,
     "/usr/share/" + kLetters + ".a", "c'h" + kLetters, "ch" + kLetters, "c'h", "ch", "c h",
     "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q", "a b c d e f g h i j k l m n o p q", "abcdefghijklmnopq~",
     "~" + kLetters, kLong + "'s", kLong + "s"},
    // Long common prefixes, differing at the end by a letter, a case, an accent, a combining accent,
    // punctuation, or by their length.
    {kLong + "a", kLong + "b", kLong + "A", kLong + "é", kLong + "e\xcc\x81", kLong + "e", kLong + "-e",
     kLong, kLong + kLong, kLong + "e" + kLong, kLong + "é" + kLong, "B" + kLong, "b" + kLong},
    // The letters a locale may join into one element, at and around the places a cut may fall.
    {kLetters.substr(0, 14) + "l\xc2\xb7l", kLetters.substr(0, 14) + "ll",
     kLetters.substr(0, 15) + "l\xc2\xb7", kLetters.substr(0, 16) + "ch",
     kLetters.substr(0, 17) + "dzs" + kLetters, kLetters.substr(0, 13) + "L\xc2\xb7L"},
    // Elements whose first-level weights are not those of their characters: a Thai vowel written
    // before the consonant it follows in the order, a Cyrillic letter and its combining breve.
    {"\xe0\xb9\x80\xe0\xb8\x81\xe0\xb9\x80\xe0\xb8\x82\xe0\xb9\x80\xe0\xb8\x84\xe0\xb9\x80\xe0\xb8\x87x",
     "\xe0\xb9\x80\xe0\xb8\x81\xe0\xb9\x80\xe0\xb8\x82\xe0\xb9\x80\xe0\xb8\x84\xe0\xb8\x87x",
     "\xe0\xb8\x81\xe0\xb9\x80\xe0\xb8\x82\xe0\xb9\x80\xe0\xb8\x84\xe0\xb9\x80\xe0\xb8\x87x", "\xe0\xb8\x82x",
     "\xe0\xb8\x81\xe0\xb8\x82x", "\xe0\xb9\x80x",
     "\xd0\x98\xcc\x86\xd0\x98\xcc\x86\xd0\x98\xcc\x86\xd0\x98\xcc\x86\xd0\x98\xcc\x86\xd0\x98\xcc\x86",
     "\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98\xd0\x98z",
     "\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99\xd0\x99"},
};

// The lines of the last group behind every count of ASCII letters from none to 20, and long enough
// to be cut, so that one of them meets any place a cut might fall.
std::vector<std::string> Shifted(const std::vector<std::string>& group) {
  std::vector<std::string> lines;
  for (size_t letters = 0; letters <= 20; ++letters) {
    for (const std::string& line : group) lines.push_back(kLetters.substr(0, letters) + line + kLetters);
  }
  return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines, const LineOrder& order) {
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return order.CompareLines(a, b) < 0; });
  return lines;
}

std::vector<std::string> SortedCollated(const std::vector<std::string>& lines, const LineOrder& order,
                                        unsigned threads, const CollatedSortLimits& limits) {
  TStringList list;
  for (const std::string& line : lines) list.Add(AnsiString(line));
  SortCollated(list, order, threads, limits);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

// Every group, its lines repeated and mixed with the other groups', so that ties of every chunk meet.
std::vector<std::string> TrickyLines() {
  std::vector<std::string> lines;
  for (const auto& group : kTrickyGroups) {
    for (const std::string& line : group) {
      lines.push_back(line);
      lines.push_back(line + line);
    }
  }
  for (const std::string& line : Shifted(kTrickyGroups.back())) lines.push_back(line);
  std::vector<std::string> twice = lines;
  twice.insert(twice.end(), lines.rbegin(), lines.rend());
  return twice;
}

std::vector<std::string> RandomLines(size_t count) {
  std::mt19937 random(5);
  const std::vector<std::string> pieces = {"é",
                                           "e",
                                           "E",
                                           "œ",
                                           "oe",
                                           "-",
                                           " ",
                                           "l\xc2\xb7",
                                           "usr",
                                           "share",
                                           "_",
                                           "c'h",
                                           "~",
                                           "/",
                                           "\xc3",
                                           "Zz",
                                           "1",
                                           kLetters,
                                           kLetters.substr(0, 5),
                                           "\xe0\xb9\x80",
                                           "\xe0\xb8\x81",
                                           "\xe0\xb8\x82",
                                           "\xd0\x98",
                                           "\xcc\x86"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    std::string line;
    for (size_t n = random() % 8; n > 0; --n) line += pieces[random() % pieces.size()];
    lines.push_back(line);
  }
  return lines;
}

class CollatedSortTest : public InLocaleTest {
 protected:
  static LineOrder OrderOf(bool reverse, bool stable) {
    KeyList keys;
    keys.reverse = reverse;
    keys.stable = stable;
    return LineOrder(keys, LocaleRules::Current());
  }
};

TEST_P(CollatedSortTest, TrickyLinesTakeStrcollsOrderThroughEveryChunk) {
  for (const bool reverse : {false, true}) {
    const LineOrder order = OrderOf(reverse, false);
    ASSERT_TRUE(SortsCollated(order));
    const std::vector<std::string> lines = TrickyLines();
    EXPECT_EQ(SortedCollated(lines, order, 2, {.leastPrefixedLines = 0, .mostSettledAtOnce = 1}),
              Sorted(lines, order))
        << (reverse ? "descending" : "ascending");
  }
}

TEST_P(CollatedSortTest, LongListsSharedAmongThreadsKeepTiesInInputOrder) {
  const std::vector<std::string> lines = RandomLines(60000);
  for (const bool reverse : {false, true}) {
    const LineOrder order = OrderOf(reverse, true);
    EXPECT_EQ(SortedCollated(lines, order, 4, {}), Sorted(lines, order))
        << (reverse ? "descending" : "ascending");
  }
}

// A first key of text stands in for the order as the whole line does: a field of tricky lines
// after one of others, with or without its own reversal, -s, or a numeric key after it.
TEST_P(CollatedSortTest, FirstTextKeyTakesTheOrderOfTheWholeComparison) {
  const std::vector<std::string> tricky = TrickyLines();
  std::vector<std::string> lines;
  for (size_t i = 0; i < tricky.size(); ++i)
    lines.push_back(tricky[(i * 7) % tricky.size()] + "\t" + tricky[i] + "\t" + std::to_string(i % 5));
  KeySpec second{.startField = 1, .hasEnd = true, .endField = 1};
  const KeySpec number{.startField = 2, .ordering = KeyOrdering::kNumeric};
  for (const bool keyReversed : {false, true}) {
    for (const bool stable : {false, true}) {
      second.reverse = keyReversed;
      KeyList keys;
      keys.keys = {second, number};
      keys.separator = '\t';
      keys.stable = stable;
      const LineOrder order(keys, LocaleRules::Current());
      ASSERT_TRUE(SortsCollated(order));
      EXPECT_EQ(SortedCollated(lines, order, 2, {.leastPrefixedLines = 0, .mostSettledAtOnce = 1}),
                Sorted(lines, order))
          << "reversed " << keyReversed << ", stable " << stable;
    }
  }
  KeyList folded;
  folded.keys = {KeySpec{.foldCase = true}};
  EXPECT_FALSE(SortsCollated(LineOrder(folded, LocaleRules::Current())));
}

INSTANTIATE_TEST_SUITE_P(Locales, CollatedSortTest,
                         ::testing::Values("fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.ISO-8859-1"), LocaleTestName);

}  // namespace
}  // namespace ombrelis
