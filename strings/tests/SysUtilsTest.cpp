/*
 * Fixes the text rules of four independent functions: StrToIntDef's reading of integers, Format's
 * filling of %d, Quoted's one-line rendering of arbitrary bytes, and UpCase's mapping of single
 * characters. The integer rules sit in a table that one parameterised test runs through, so a new
 * rule needs only a new row.
 */
#include <gtest/gtest.h>

#include "strings/SysUtils.h"

using namespace ombrelis;

namespace {

struct TextCase {
  const char* text;
  int32_t expected;
};

class StrToIntDefTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StrToIntDefTest, ReadsTheFieldsRules) {
  // The default is 1, so an expected 1 means the text was refused; a row for the text 1 itself
  // would prove nothing.
  EXPECT_EQ(StrToIntDef(GetParam().text, 1), GetParam().expected) << '"' << GetParam().text << '"';
}

// Leading spaces are skipped, but a trailing space or a tab refuses the text. Decimals must fit
// int32_t, while hexadecimal may use all 32 bits, so $FFFFFFFF reads as -1 and $100000000 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntDefTest,
    ::testing::Values(TextCase{"abc", 1}, TextCase{"", 1}, TextCase{"12 ", 1}, TextCase{" 12", 12},
                      TextCase{"   -7", -7}, TextCase{"$FF", 255}, TextCase{"$ff", 255}, TextCase{"0x10", 16},
                      TextCase{"0X10", 16}, TextCase{"x1A", 26}, TextCase{"X1a", 26}, TextCase{"-5", -5},
                      TextCase{"+5", 5}, TextCase{"2147483647", 2147483647}, TextCase{"2147483648", 1},
                      TextCase{"-2147483648", INT32_MIN}, TextCase{"-2147483649", 1},
                      TextCase{"$FFFFFFFF", -1}, TextCase{"$100000000", 1}, TextCase{"-$10", 1},
                      TextCase{"$", 1}, TextCase{"0x", 1}, TextCase{"+", 1}, TextCase{"-", 1},
                      TextCase{"1.5", 1}, TextCase{"\t3", 1}, TextCase{"0", 0}, TextCase{"007", 7},
                      TextCase{"99999999999999999999", 1}, TextCase{"$G", 1}, TextCase{"   ", 1}));

TEST(StrToIntDefTest, GivesTheDefaultAskedFor) { EXPECT_EQ(StrToIntDef("nope", 42), 42); }

TEST(FormatTest, FillsDecimalsInOrderWithSigns) {
  EXPECT_EQ(Format("%d x %d caractères = %d triés", {200, -5, -1000}), "200 x -5 caractères = -1000 triés");
  EXPECT_EQ(Format("%d%%", {INT32_MIN}), "-2147483648%");
  // A %d without a value stays as written.
  EXPECT_EQ(Format("(%d)", {}), "(%d)");
}

TEST(QuotedTest, KeepsMessagesOnOneLineOfUtf8) {
  EXPECT_EQ(Quoted("fichier.txt"), "« fichier.txt »");
  EXPECT_EQ(Quoted("é ü"), "« é ü »");
  EXPECT_EQ(Quoted(""), "«  »");
  EXPECT_EQ(Quoted("a\nb\tc\rd"), "« a\\nb\\tc\\rd »");
  EXPECT_EQ(Quoted(std::string_view("\0\x1b\x7f", 3)), "« \\x00\\x1b\\x7f »");
  // Windows-1252 "é", a stray continuation byte, a truncated sequence, an overlong "/", a surrogate.
  EXPECT_EQ(Quoted("caf\xe9"), "« caf\\xe9 »");
  EXPECT_EQ(Quoted("\xbf\xe2\x82"), "« \\xbf\\xe2\\x82 »");
  EXPECT_EQ(Quoted("\xc0\xaf\xed\xa0\x80"), "« \\xc0\\xaf\\xed\\xa0\\x80 »");
  // Well-formed sequences of four and three bytes pass through unchanged.
  EXPECT_EQ(Quoted("\xf0\x9f\x98\x80 \xe2\x82\xac"), "« \xf0\x9f\x98\x80 \xe2\x82\xac »");
}

TEST(UpCaseTest, MapsOnlyLowerCaseLetters) {
  EXPECT_EQ(UpCase('a'), 'A');
  EXPECT_EQ(UpCase('z'), 'Z');
  EXPECT_EQ(UpCase('A'), 'A');
  // The brace and the backquote are the ASCII neighbours of z and a, where a range wrong by one
  // would show.
  EXPECT_EQ(UpCase('{'), '{');
  EXPECT_EQ(UpCase('`'), '`');
  EXPECT_EQ(UpCase('\xE9'), '\xE9');
}

}  // namespace
