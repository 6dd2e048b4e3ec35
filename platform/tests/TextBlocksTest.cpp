/*
 * Runs CopyText and ExamineTexts over lengths from 0 to 131, reaching both the inline pieces below
 * 32 bytes and the block routines. Texts of lowercase letters are altered one byte at a time, so a
 * skipped position shows up. The last test slices one buffer whose neighbouring bytes would change
 * the answer if they counted.
 */
#include "TextBlocks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lengths around every piece size and block boundary.
constexpr size_t kLongest = 131;

std::string Letters(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::string Marked(std::string s, size_t at, char mark) {
  s[at] = mark;
  return s;
}

TEST(CopyTextTest, CopiesEveryLengthExactlyAndNothingBeyond) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::string letters = Letters(n);
    // One guard byte on each side of the n copied ones; at n = 0 both must survive side by side.
    std::string target(n + 2, '=');
    CopyText(target.data() + 1, letters.data(), n);
    EXPECT_EQ(target.substr(1, n), letters) << n;
    EXPECT_EQ(target.front(), '=') << n;
    EXPECT_EQ(target.back(), '=') << n;
  }
}

TEST(ExamineTextsTest, FindsAHighByteAtAnyPlaceOfEitherText) {
  // Steps by 1 up to 40, then by 13: 53, 66 and so on to exactly 131.
  for (size_t n1 = 0; n1 <= kLongest; n1 += (n1 < 40 ? 1 : 13)) {
    // The final n1 gives equal lengths, which are examined together; unequal ones are checked text
    // by text.
    for (size_t n2 : {size_t{0}, size_t{3}, size_t{31}, size_t{32}, size_t{77}, n1}) {
      const std::string s1 = Letters(n1);
      const std::string s2 = Letters(n2);
      EXPECT_TRUE(ExamineTexts(s1, s2).ascii) << n1 << " " << n2;
      for (size_t at = 0; at < n1; ++at) {
        for (char high : {'\x80', '\xE9', '\xFF'}) {
          const std::string marked = Marked(s1, at, high);
          ASSERT_FALSE(ExamineTexts(marked, s2).ascii) << n1 << " " << n2 << " at " << at;
          ASSERT_FALSE(ExamineTexts(s2, marked).ascii) << n2 << " " << n1 << " at " << at;
        }
      }
    }
  }
}

TEST(ExamineTextsTest, TellsIdenticalTextsByEveryByteAndTheLength) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::string s = Letters(n);
    EXPECT_TRUE(ExamineTexts(s, std::string(s)).identical) << n;
    EXPECT_FALSE(ExamineTexts(s, s + 'a').identical) << n;
    for (size_t at = 0; at < n; ++at) {
      ASSERT_FALSE(ExamineTexts(s, Marked(s, at, 'A')).identical) << n << " at " << at;
      ASSERT_FALSE(ExamineTexts(Marked(s, at, '\xE9'), s).identical) << n << " at " << at;
    }
  }
}

TEST(ExamineTextsTest, LooksOnlyWithinTheTexts) {
  const std::string mixed = std::string(40, '\xE9') + Letters(40) + std::string(40, '\xE9');
  const std::string_view text(mixed);
  EXPECT_TRUE(ExamineTexts(text.substr(0, 0), text.substr(90, 0)).ascii);
  EXPECT_TRUE(ExamineTexts(text.substr(40, 40), text.substr(45, 7)).ascii);
  EXPECT_FALSE(ExamineTexts(text.substr(39, 41), text.substr(45, 7)).ascii);
  // The second slice covers 45 to 80, and byte 80 is the first high one after the letters.
  EXPECT_FALSE(ExamineTexts(text.substr(40, 40), text.substr(45, 36)).ascii);
  EXPECT_TRUE(ExamineTexts(text.substr(0, 40), text.substr(80, 40)).identical);
  // 40 high bytes then 'a', against 'n' then 40 high bytes.
  EXPECT_FALSE(ExamineTexts(text.substr(0, 41), text.substr(79, 41)).identical);
}

}  // namespace
