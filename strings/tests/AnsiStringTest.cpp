/*
 * Checks AnsiString through its public calls: equality over counted bytes, storage of all byte
 * values, characters shared between copies until one asks to write, resizing, and moving. Each
 * test builds its own strings, so none depends on another or on their order.
 */
#include <gtest/gtest.h>

#include "strings/AnsiString.h"

using namespace ombrelis;

namespace {

TEST(AnsiStringTest, EqualityIsByteForByteOverTheWholeLength) {
  using namespace std::string_view_literals;
  EXPECT_EQ(AnsiString("abc"), AnsiString("abc"));
  EXPECT_FALSE(AnsiString("abc") == AnsiString("abd"));
  EXPECT_FALSE(AnsiString("ab") == AnsiString("abc"));
  // The sv literal counts the NUL, so this compares length 1 with length 2; a comparison that
  // stopped at a NUL would find them equal.
  EXPECT_FALSE(AnsiString("A") == AnsiString("A\0"sv));
  EXPECT_EQ(AnsiString("A\0b"sv), AnsiString("A\0b"sv));
  EXPECT_EQ(AnsiString(), AnsiString(""));
}

TEST(AnsiStringTest, KeepsEveryByteValue) {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  const AnsiString s(bytes);
  ASSERT_EQ(s.Length(), 256);
  for (int code = 0; code < 256; ++code) EXPECT_EQ(s.Code(code), code);
}

TEST(AnsiStringTest, WritingToACopyLeavesTheOthersAlone) {
  AnsiString original("abc");
  AnsiString copy = original;
  EXPECT_EQ(copy.Data(), original.Data());
  copy.UniqueData()[0] = 'X';
  EXPECT_EQ(copy.View(), "Xbc");
  EXPECT_EQ(original.View(), "abc");
}

TEST(AnsiStringTest, SetLengthKeepsWhatFitsAndEmptiesAtZeroOrBelow) {
  AnsiString s("abcdef");
  SetLength(s, 3);
  EXPECT_EQ(s.View(), "abc");
  SetLength(s, 0);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.Data(), "");
  AnsiString t("xy");
  SetLength(t, -4);
  EXPECT_EQ(t.Length(), 0);
  // An emptied string must still grow again, with a NUL placed right after its last character.
  SetLength(t, 5);
  EXPECT_EQ(t.Length(), 5);
  EXPECT_EQ(t.Data()[5], '\0');
}

TEST(AnsiStringTest, MovingAndSelfAssignmentKeepTheText) {
  AnsiString s("text");
  AnsiString& alias = s;
  s = alias;
  EXPECT_EQ(s.View(), "text");
  AnsiString moved = std::move(s);
  EXPECT_EQ(moved.View(), "text");
}

}  // namespace
