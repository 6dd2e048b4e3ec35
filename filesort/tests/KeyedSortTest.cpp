// The in-memory sorts of keyed lines, on lists long enough that they share the work among threads:
// the encoded sort and the comparison sort must both give std::stable_sort's order by the keys'
// comparison, for orders with and without byte forms, with and without GNU's last resort.
#include <algorithm>
#include <clocale>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/KeyedSort.h"
#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"
#include "sort/Algorithms.h"

namespace ombrelis {
namespace {

constexpr int kLines = 40000;

std::vector<std::string> RandomLines() {
  std::mt19937 random(11);
  const std::vector<std::string> words = {"a",   "B",    "b",  "é",  "école", "Zz",
                                          "1.2", "1.10", "-3", "10", "",      " x"};
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    std::string line = words[random() % words.size()];
    for (int n = static_cast<int>(random() % 3); n > 0; --n)
      line += (random() % 2 ? "," : " ") + words[random() % words.size()];
    lines.push_back(line + (random() % 4 == 0 ? std::to_string(random() % 100) : ""));
  }
  return lines;
}

LineOrder OrderOf(const std::vector<std::pair<std::string, std::string>>& options) {
  KeyOptionsReader reader;
  for (const auto& [name, value] : options) reader.Option(name, value);
  return LineOrder(reader.Finish(), LocaleRules::Current(), RandomKey{3, 7});
}

std::vector<std::string> TextsOf(const TStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

TStringList ListOf(const std::vector<std::string>& texts) {
  TStringList list;
  for (const std::string& text : texts) list.Add(AnsiString(text));
  return list;
}

struct KeyedCase {
  const char* locale;
  std::vector<std::pair<std::string, std::string>> options;
  bool encoded;  // whether every key has a byte form, so that the encoded sort runs
};

TEST(KeyedSortTest, BothSortsOnSeveralThreadsGiveTheStableOrderOfTheComparison) {
  const std::vector<KeyedCase> cases = {
      {"C", {{"k", "2,2n"}}, true},
      {"C", {{"t", ","}, {"k", "2"}, {"s", ""}}, true},
      {"C", {{"f", ""}, {"u", ""}}, true},
      {"C", {{"k", "1,1M"}, {"k", "2,2hr"}, {"r", ""}}, true},
      {"C", {{"R", ""}}, true},
      {"C", {{"V", ""}}, true},
      {"fr_FR.UTF-8", {{"k", "1,1V"}, {"k", "2,2"}}, false},
      {"fr_FR.UTF-8", {}, false},
      {"fr_FR.UTF-8", {{"k", "2,2"}, {"u", ""}}, false},
  };
  const std::vector<std::string> lines = RandomLines();
  const SortAlgorithm& byteSort = *AlgorithmTable().Find("ombrelis-parallel");
  for (const KeyedCase& c : cases) {
    if (!std::setlocale(LC_ALL, c.locale)) continue;
    const LineOrder order = OrderOf(c.options);
    EXPECT_EQ(order.HasEncoding(), c.encoded) << c.locale << " " << c.options.size();
    std::vector<std::string> expected = lines;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      return order.CompareLines(a, b) < 0;
    });
    // Told that no line holds a NUL, the sort may read keys in place or order the lines by levels.
    for (const bool hasNul : {false, true}) {
      TStringList encoded = ListOf(lines);
      SortRun run;
      run.threads = 4;
      SortKeyed(encoded, hasNul, order, byteSort, run, FormRelease::kNow);
      EXPECT_EQ(TextsOf(encoded), expected)
          << c.locale << ", case of " << c.options.size() << " options, NULs " << hasNul;
    }
    TStringList compared = ListOf(lines);
    SortKeyedByComparison(compared, order, 4);
    EXPECT_EQ(TextsOf(compared), expected) << c.locale << ", case of " << c.options.size() << " options";
  }
  std::setlocale(LC_ALL, "C");
}

// For --unique the encoded sort may drop the lines whose keys repeat the line before them: what
// stays is the first line of each key in the stable order, as std::unique leaves it.
TEST(KeyedSortTest, DroppedRepeatsLeaveTheFirstLineOfEachKey) {
  const std::vector<std::string> lines = RandomLines();
  const SortAlgorithm& byteSort = *AlgorithmTable().Find("ombrelis-parallel");
  for (const auto& options : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {{"k", "1,1"}, {"u", ""}},
           {{"f", ""}, {"u", ""}},
           {{"t", ","}, {"k", "2,2n"}, {"k", "1,1r"}, {"u", ""}},
           {{"k", "1,1M"}, {"s", ""}}}) {
    const LineOrder order = OrderOf(options);
    ASSERT_TRUE(order.HasEncoding());
    std::vector<std::string> expected = lines;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      return order.CompareLines(a, b) < 0;
    });
    expected.erase(
        std::unique(expected.begin(), expected.end(),
                    [&](const std::string& a, const std::string& b) { return order.CompareKeys(a, b) == 0; }),
        expected.end());
    for (const bool hasNul : {false, true}) {
      TStringList list = ListOf(lines);
      SortRun run;
      run.threads = 4;
      EXPECT_EQ(SortKeyed(list, hasNul, order, byteSort, run, FormRelease::kNow, Repeats::kDropped),
                Repeats::kDropped);
      EXPECT_EQ(TextsOf(list), expected) << options.size() << " options, NULs " << hasNul;
    }
  }
}

// Keys that tie on every line order nothing: the whole lines alone decide, descending under -r, and
// one line with another key is enough to bring the keys back.
TEST(KeyedSortTest, KeysThatNeverDifferLeaveTheOrderToTheWholeLines) {
  const SortAlgorithm& byteSort = *AlgorithmTable().Find("ombrelis-parallel");
  std::vector<std::string> lines = RandomLines();
  for (std::string& line : lines) line = "même," + line;
  for (const bool oneDiffers : {false, true}) {
    if (oneDiffers) lines[kLines / 2] = "1," + lines[kLines / 2];
    for (const auto& options : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"t", ","}, {"k", "1,1n"}}, {{"t", ","}, {"k", "1,1M"}, {"r", ""}}}) {
      const LineOrder order = OrderOf(options);
      std::vector<std::string> expected = lines;
      std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        return order.CompareLines(a, b) < 0;
      });
      TStringList list = ListOf(lines);
      SortRun run;
      run.threads = 4;
      SortKeyed(list, false, order, byteSort, run, FormRelease::kNow);
      EXPECT_EQ(TextsOf(list), expected) << options.size() << " options, one differs " << oneDiffers;
    }
  }
}

// Found by fuzzing: an empty list once divided by its count of parts.
TEST(KeyedSortTest, EmptyAndSingleLineListsAreLeftAsTheyAre) {
  const LineOrder order = OrderOf({{"k", "1,1n"}});
  const SortAlgorithm& byteSort = *AlgorithmTable().Find("ombrelis-parallel");
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{}, std::vector<std::string>{"x 1"}}) {
    TStringList list = ListOf(lines);
    SortKeyed(list, false, order, byteSort, SortRun{}, FormRelease::kNow);
    EXPECT_EQ(TextsOf(list), lines);
    SortKeyedByComparison(list, order, 4);
    EXPECT_EQ(TextsOf(list), lines);
  }
}

// The forms carry no places: a byte sort that cannot move the lines along them cannot keep their ties
// in order, and is refused.
TEST(KeyedSortTest, AByteSortThatCannotSortAlongIsRefused) {
  const LineOrder order = OrderOf({{"k", "1,1n"}});
  TStringList list = ListOf({"2 b", "1 a"});
  EXPECT_THROW(SortKeyed(list, false, order, *AlgorithmTable().Find("ombrelis"), SortRun{}, FormRelease::kNow),
               std::invalid_argument);
}

}  // namespace
}  // namespace ombrelis
