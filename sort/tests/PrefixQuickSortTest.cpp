#include "PrefixQuickSort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnsiCompare.h"

namespace {

using Strings = std::vector<std::string>;

TStringList ListOf(const Strings& texts) {
  TStringList list;
  for (const std::string& text : texts) list.Add(AnsiString(text));
  return list;
}

Strings TextsOf(const TStringList& list) {
  Strings texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

Strings Sorted(const Strings& input, int32_t depth, uint8_t direction) {
  TStringList list = ListOf(input);
  PrefixQuickSort(list, depth, direction);
  return TextsOf(list);
}

// The exact orders the exchanges give, ties included; they hold in any collation.
struct ExactCase {
  const char* name;
  Strings input;
  int32_t depth;
  Strings ascending;
  Strings descending;
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class PrefixQuickSortExactOrders : public ::testing::TestWithParam<std::tuple<ExactCase, const char*>> {
 protected:
  void SetUp() override { SetCollationLocale(std::get<1>(GetParam())); }
};

TEST_P(PrefixQuickSortExactOrders, OrdersBothDirections) {
  const ExactCase& c = std::get<0>(GetParam());
  EXPECT_EQ(Sorted(c.input, c.depth, 1), c.ascending);
  EXPECT_EQ(Sorted(c.input, c.depth, 0), c.descending);
}

const Strings kFour{"a", "b", "c", "d"};
const Strings kFourTied{"c", "d", "a", "b"};
const Strings kFive{"a", "b", "c", "d", "e"};
const Strings kFiveTied{"d", "e", "c", "a", "b"};
const Strings kEight{"a", "b", "c", "d", "e", "f", "g", "h"};
const Strings kEightTied{"f", "e", "h", "g", "b", "a", "d", "c"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefixQuickSortExactOrders,
    ::testing::Combine(
        ::testing::Values(
            ExactCase{"Empty", {}, 250, {}, {}},
            ExactCase{"One", {"Solo"}, 250, {"Solo"}, {"Solo"}},
            ExactCase{"DepthZeroFour", kFour, 0, kFourTied, kFourTied},
            ExactCase{"DepthZeroFive", kFive, 0, kFiveTied, kFiveTied},
            ExactCase{"DepthZeroEight", kEight, 0, kEightTied, kEightTied},
            ExactCase{"NegativeDepthFour", kFour, -1, kFourTied, kFourTied},
            ExactCase{"LowestDepthEight", kEight, INT32_MIN, kEightTied, kEightTied},
            ExactCase{"TiedPairChangesPlaces", {"Ab", "Ac"}, 1, {"Ac", "Ab"}, {"Ac", "Ab"}},
            ExactCase{"DescendingIsNotReversedWhereTied", {"Ab", "Ac", "Ad", "Ba"}, 1,
                      {"Ad", "Ac", "Ab", "Ba"}, {"Ba", "Ad", "Ab", "Ac"}},
            ExactCase{"DistinctPrefixes", {"Cx", "Az", "By"}, 250, {"Az", "By", "Cx"}, {"Cx", "By", "Az"}}),
        ::testing::Values("fr_FR.UTF-8", "C")),
    [](const auto& info) {
      const std::string locale = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + (locale == "C" ? "_C" : "_fr_FR");
    });

}  // namespace
