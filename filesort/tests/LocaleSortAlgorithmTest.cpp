// The table's entry for the sort command's engine in the locale must give, in each installed locale,
// exactly std::stable_sort's order by the C library's collation of the strings' first depth bytes,
// ascending and descending, and the order check must accept that output and refuse another.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/LocaleSortAlgorithm.h"
#include "sort/OrderCheck.h"
#include "strings/SystemCollation.h"
#include "testsupport/InLocale.h"

namespace ombrelis {
namespace {

using namespace std::string_literals;

const SortAlgorithm& LocaleSort() { return *AlgorithmTable({LineSortAlgorithms()}).Find("locale-sort"); }

TStringList ListOf(const std::vector<std::string>& texts) {
  TStringList list;
  for (const std::string& text : texts) list.Add(AnsiString(text));
  return list;
}

std::vector<std::string> TextsOf(const TStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

// Words whose order differs between bytes and the locales, ties of the collation, NULs, the bytes
// of Windows-1252 accents, in lines many enough that the sort goes through its prefixes.
std::vector<std::string> Words(size_t count) {
  const std::vector<std::string> words = {"e",
                                          "é",
                                          "É",
                                          "E",
                                          "école",
                                          "École",
                                          "ecole",
                                          "f",
                                          "œuf",
                                          "oeuf",
                                          "Œuf",
                                          "zèbre",
                                          "a-b",
                                          "ab",
                                          "a b",
                                          "a'b",
                                          "-ab",
                                          "",
                                          "1",
                                          "10",
                                          "9",
                                          "a\0b"s,
                                          "a\0a"s,
                                          "a"s,
                                          "\xe9"
                                          "cole",
                                          "\xc9"
                                          "cole",
                                          "\xc3",
                                          "ecolf",
                                          "abcdefghijklmnopqrstuvwxyz",
                                          "abcdefghijklmnopqrstuvwxyZ"};
  std::mt19937 random(3);
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i)
    lines.push_back(words[random() % words.size()] + words[random() % words.size()]);
  return lines;
}

std::vector<std::string> Expected(std::vector<std::string> lines, const SortKey& key) {
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    const int order = CompareCollated(key.Decisive(a), key.Decisive(b));
    return key.Ascending() ? order < 0 : order > 0;
  });
  return lines;
}

class LocaleSortAlgorithmTest : public InLocaleTest {};

TEST_P(LocaleSortAlgorithmTest, SortsStablyByTheCollationOfTheFirstDepthBytes) {
  const SortAlgorithm& sort = LocaleSort();
  ASSERT_EQ(sort.ordering, Ordering::SystemCollation);
  const std::vector<std::string> lines = Words(40000);
  for (const SortKey key : {SortKey{Ordering::SystemCollation, kWholeLine, Direction::Ascending},
                            SortKey{Ordering::SystemCollation, kWholeLine, Direction::Descending},
                            SortKey{Ordering::SystemCollation, 3, Direction::Ascending},
                            SortKey{Ordering::SystemCollation, 0, Direction::Descending}}) {
    const TStringList input = ListOf(lines);
    TStringList output = input;
    sort.sortOnThreads(output, key, 4);
    EXPECT_EQ(TextsOf(output), Expected(lines, key))
        << "depth " << key.depth << ", ascending " << key.Ascending();
    EXPECT_EQ(FindSortFault(input, output, key, sort.stable), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleSortAlgorithmTest,
                         ::testing::Values("fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.ISO-8859-1", "C"),
                         LocaleTestName);

// The check reads the collation, not the bytes: the byte order of French words is a disorder there,
// and of two strings the collation ties, the later one first is one for a stable sort.
TEST(LocaleOrderCheckTest, RefusesByteOrderAndTiesOutOfInputOrder) {
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
  const SortKey key{Ordering::SystemCollation, kWholeLine, Direction::Ascending};
  const TStringList bytes = ListOf({"e", "f", "é"});
  EXPECT_NE(FindSortFault(bytes, bytes, key, false), std::nullopt);
  EXPECT_EQ(FindSortFault(bytes, bytes, {Ordering::Bytes}, false), std::nullopt);
  const TStringList input = ListOf({"ab", "abc"});
  TStringList swapped;
  swapped.Add(input.Get(1));
  swapped.Add(input.Get(0));
  const SortKey twoBytes{Ordering::SystemCollation, 2, Direction::Ascending};
  EXPECT_EQ(FindSortFault(input, swapped, twoBytes, false), std::nullopt);
  EXPECT_NE(FindSortFault(input, swapped, twoBytes, true), std::nullopt);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace ombrelis
