/*
 * Checks the orderings of numbers, sizes, versions and collated text, and the reading of month
 * names, against tables of expected results. Pairs go through ExpectOrders, which looks only at
 * the sign of a result and tries both argument orders. Where a function takes LocaleRules, the
 * test reads them with LocaleRules::Current(), so a test that needs French builds its InLocale and
 * asserts Ok() before it reads the rules.
 */
#include <string>

#include <gtest/gtest.h>

#include "keys/Orderings.h"
#include "keys/tests/KeyTestSupport.h"
#include "strings/SystemCollation.h"

namespace ombrelis {
namespace {

using testing::InLocale;

// The texts are std::string, not char pointers, because some rows hold NUL bytes that would cut a
// C string short.
struct PairCase {
  std::string a;
  std::string b;
  int sign;  // of the comparison of a with b
};

// Folds a result to -1, 0 or 1, so a comparison may return any magnitude: 7 gives 1 - 0 = 1, and
// -3 gives 0 - 1 = -1.
int Sign(int order) { return (order > 0) - (order < 0); }

// Each pair both ways round: the comparison must be antisymmetric too.
template <typename Compare>
void ExpectOrders(const std::vector<PairCase>& cases, Compare compare) {
  for (const PairCase& c : cases) {
    EXPECT_EQ(Sign(compare(c.a, c.b)), c.sign) << '"' << c.a << "\" with \"" << c.b << '"';
    EXPECT_EQ(Sign(compare(c.b, c.a)), -c.sign) << '"' << c.b << "\" with \"" << c.a << '"';
  }
}

TEST(OrderingsTest, NumbersCompareByValueWithoutExponentOrPlusSign) {
  const LocaleRules rules = LocaleRules::Current();
  // Reading stops at the first byte that cannot continue the number: "1e3" counts as 1, and "+1"
  // as 0 because the plus is not accepted. The twenty-digit rows differ only in their last digit,
  // which a conversion to double would lose. The literals with \x80 are split because a hex escape
  // would otherwise swallow the digit 5 after it.
  ExpectOrders({{"1", "2", -1},
                {"-1", "1", -1},
                {"-0", "0", 0},
                {"+1", "0", 0},
                {"1.50", "1.5", 0},
                {"  2", "10", -1},
                {"\t2", "10", -1},
                {"10", "9", 1},
                {"007", "7", 0},
                {"-.5", "-0.4", -1},
                {"1e3", "2", -1},
                {"abc", "0", 0},
                {"1,5", "1", 0},
                {"-", "0", 0},
                {".", "0", 0},
                {"", "-0.0", 0},
                {"0.001", "0", 1},
                {"-0.001", "0", -1},
                {"-10", "-9", -1},
                {"1.", "1", 0},
                {"99999999999999999999", "99999999999999999998", 1},
                {"-99999999999999999999", "-1", -1},
                // Where the locale has no thousands separator, byte 0x80 holds its place.
                {"1\x80"
                 "5",
                 "16", -1},
                {"\x80"
                 "5",
                 "4", 1}},
               [&](const std::string& a, const std::string& b) { return CompareNumbers(a, b, rules); });
}

TEST(OrderingsTest, NumbersTakeTheLocalesDecimalPointAndSeparator) {
  {
    const InLocale french("fr_FR.UTF-8");
    ASSERT_TRUE(french.Ok());
    const LocaleRules rules = LocaleRules::Current();
    // The comma is now the decimal point, so 1,5 exceeds 1,25, while the dot ends the number and
    // leaves "1.5" equal to 1.
    ExpectOrders({{"1,5", "1,25", 1}, {"1.5", "1", 0}, {"-1,5", "-1", -1}},
                 [&](const std::string& a, const std::string& b) { return CompareNumbers(a, b, rules); });
  }
  const InLocale latin("fr_FR.ISO-8859-1");
  ASSERT_TRUE(latin.Ok());
  const LocaleRules rules = LocaleRules::Current();
  // Its separator, byte 0xA0, never matches within a number; it does within a size's suffix scan.
  EXPECT_LT(CompareNumbers("1\xa0"
                           "234",
                           "2", rules),
            0);
  // The scan passes over the separator 0xA0 and reaches K, hence order 1. Byte 0x80 is not this
  // locale's separator, so the next check stops before K and gets 0.
  EXPECT_EQ(SizeOrder("1\xa0"
                      "234K",
                      rules),
            1);
  EXPECT_EQ(SizeOrder("1\x80"
                      "234K",
                      rules),
            0);
}

TEST(OrderingsTest, SizesCompareBySuffixThenNumber) {
  const LocaleRules rules = LocaleRules::Current();
  // The suffix decides before the number, so 2G is below 1T. A minus sign negates the suffix's
  // order, which puts -1M (-2) below -2K (-1). A zero value has order 0 whatever its suffix: 0K is
  // compared with 1 as plain 0.
  ExpectOrders({{"1K", "999", 1},
                {"1M", "2K", 1},
                {"-1M", "-2K", -1},
                {"1k", "1K", 0},
                {"0K", "1", -1},
                {"1R", "1Y", 1},
                {"1Q", "1R", 1},
                {"1.5K", "1K", 1},
                {"1Kb", "1K", 0},
                {"K", "0", 0},
                {"2G", "1T", -1},
                {"1E", "1P", 1},
                {"1Z", "1E", 1},
                {"0.0M", "0", 0},
                // Byte 0x80 ends a size's digits before its suffix.
                {"5\x80"
                 "5K",
                 "6K", -1}},
               [&](const std::string& a, const std::string& b) { return CompareSizes(a, b, rules); });
  EXPECT_EQ(SizeOrder("1Q", rules), 10);
  EXPECT_EQ(SizeOrder("-1R", rules), -9);
  // The comma ends the number here, so the K behind it is not taken as a suffix.
  EXPECT_EQ(SizeOrder(" 1,5K", rules), 0);
}

TEST(OrderingsTest, GeneralNumbersReadAsStrtoldDoes) {
  // Text that is no number comes first, then nan, then -inf and the other values. Two nans must
  // compare equal, which the plain operators would not give. 1e5000 overflows to infinity and so
  // equals inf.
  ExpectOrders({{"1e3", "999", 1},
                {"0x10", "15", 1},
                {"inf", "1e308", 1},
                {"-inf", "-1e308", -1},
                {"nan", "-inf", -1},
                {"abc", "nan", -1},
                {"abc", "", 0},
                {"-0", "0", 0},
                {"1E-2", "0.02", -1},
                {" 5", "4", 1},
                {"0x1p3", "8", 0},
                {"INFINITY", "inf", 0},
                {"nan", "nan", 0},
                {"1e5000", "inf", 0}},
               [](const std::string& a, const std::string& b) { return CompareGeneralNumbers(a, b); });
}

TEST(OrderingsTest, VersionsCompareRunsOfDigitsByValue) {
  // A tilde sorts even before the end of the text, so "a~" precedes "a", yet the empty string
  // still precedes "~". Leading zeros do not count: a01 equals a1.
  ExpectOrders({{"1.2", "1.10", -1},
                {"a~", "a", -1},
                {"a", "a1", -1},
                {".", "..", -1},
                {"..", ".a", -1},
                {".a", "a", -1},
                {".a", ".1", -1},
                {"1.2.tar.gz", "1.10.tar.gz", -1},
                {"x.tar.gz", "x.tar", 1},
                {"a01", "a1", 0},
                {"", "a", -1},
                {std::string("a\0b", 3), "a", 1},
                {"1~~", "1~", -1},
                {"a", "B", 1},
                {"a-1", "a1", 1},
                {"v1.0~rc1", "v1.0", -1},
                {"~", "", 1}},
               [](const std::string& a, const std::string& b) { return CompareVersions(a, b); });
}

struct MonthCase {
  std::string text;
  int month;
};

TEST(OrderingsTest, MonthsAreTheLocalesAbbreviatedNames) {
  // Zero means no month. Blanks before the name and text after it are accepted, as "mayday" shows,
  // but an embedded NUL breaks the match.
  const MonthCase english[] = {{"jan", 1},
                               {"  Feb", 2},
                               {"DECEMBER", 12},
                               {"ja", 0},
                               {"xyz", 0},
                               {"", 0},
                               {std::string("J\0AN", 4), 0},
                               {"mayday", 5},
                               {"\tsep", 9}};
  for (const MonthCase& c : english) EXPECT_EQ(LocaleRules::Current().Month(c.text), c.month) << c.text;
  const InLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok());
  // Capitals are read byte by byte: "É" in UTF-8 is not "é" in capitals.
  const MonthCase names[] = {{"janv.", 1}, {"févr.", 2}, {"FÉVR.", 0}, {"mai", 5},  {"mars", 3},
                             {"juil.", 7}, {"JUIN", 6},  {"jan", 0},   {"août", 8}, {"déc.", 12}};
  const LocaleRules rules = LocaleRules::Current();
  for (const MonthCase& c : names) EXPECT_EQ(rules.Month(c.text), c.month) << c.text;
}

TEST(OrderingsTest, CollationComparesThePiecesBetweenNulsInTurn) {
  const InLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok());
  // The first differing piece decides, and when one text runs out of pieces it comes first: "a" is
  // one piece, "a\0" is "a" and an empty one.
  ExpectOrders({{"e", "é", -1},
                {"é", "f", -1},
                {"oeuf", "œuf", -1},
                {"école", "École", -1},
                {std::string("a\0b", 3), std::string("a\0c", 3), -1},
                {"a", std::string("a\0", 2), -1},
                {std::string("a\0b", 3), std::string("a\0b", 3), 0},
                {std::string("b\0a", 3), std::string("a\0b", 3), 1},
                {"", "a", -1},
                {"", "", 0},
                {"", std::string("\0", 1), -1}},
               [](const std::string& a, const std::string& b) { return CompareCollated(a, b); });
}

}  // namespace
}  // namespace ombrelis
