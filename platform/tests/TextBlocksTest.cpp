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

TEST(CopyTextTest, CopiesEveryLengthExactlyAndNothingBeyond) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::string letters = Letters(n);
    std::string target(n + 2, '=');
    CopyText(target.data() + 1, letters.data(), n);
    EXPECT_EQ(target.substr(1, n), letters) << n;
    EXPECT_EQ(target.front(), '=') << n;
    EXPECT_EQ(target.back(), '=') << n;
  }
}

TEST(AreBothAsciiTest, FindsAHighByteAtAnyPlaceOfEitherText) {
  for (size_t n1 = 0; n1 <= kLongest; n1 += (n1 < 40 ? 1 : 13)) {
    for (size_t n2 : {size_t{0}, size_t{3}, size_t{31}, size_t{32}, size_t{77}}) {
      const std::string s1 = Letters(n1);
      const std::string s2 = Letters(n2);
      EXPECT_TRUE(AreBothAscii(s1, s2)) << n1 << " " << n2;
      for (size_t at = 0; at < n1; ++at) {
        for (char high : {'\x80', '\xE9', '\xFF'}) {
          std::string marked = s1;
          marked[at] = high;
          ASSERT_FALSE(AreBothAscii(marked, s2)) << n1 << " " << n2 << " at " << at;
          ASSERT_FALSE(AreBothAscii(s2, marked)) << n2 << " " << n1 << " at " << at;
        }
      }
    }
  }
}

TEST(AreBothAsciiTest, LooksOnlyWithinTheTexts) {
  const std::string high(80, '\xE9');
  const std::string_view text(high);
  EXPECT_TRUE(AreBothAscii(text.substr(0, 0), text.substr(40, 0)));
  const std::string mixed = std::string(40, '\xE9') + Letters(40) + std::string(40, '\xE9');
  EXPECT_TRUE(AreBothAscii(std::string_view(mixed).substr(40, 40), std::string_view(mixed).substr(45, 7)));
  EXPECT_FALSE(AreBothAscii(std::string_view(mixed).substr(39, 41), std::string_view(mixed).substr(45, 7)));
  EXPECT_FALSE(AreBothAscii(std::string_view(mixed).substr(40, 40), std::string_view(mixed).substr(45, 36)));
}

}  // namespace
