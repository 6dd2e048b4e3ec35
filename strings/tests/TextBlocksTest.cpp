/*
 * Checks the block-wise text routines against answers known from how each text is built. Lengths
 * run from 0 to kLongest and a marked byte moves through every position, so a mistake at the seam
 * between two piece sizes shows at some length. Failures print the length and the position.
 */
#include <string>

#include <gtest/gtest.h>

#include "strings/TextBlocks.h"

using namespace ombrelis;

namespace {

// Lengths around every piece size and block boundary.
constexpr size_t kLongest = 131;

std::string Letters(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The text is taken by value, so the caller's stays unmarked for the next round; at must be below
// its length.
std::string Marked(std::string s, size_t at, char mark) {
  s[at] = mark;
  return s;
}

TEST(CopyTextTest, CopiesEveryLengthExactlyAndNothingBeyond) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::string letters = Letters(n);
    // One guard byte stands on each side of the copy, so writing a single byte too far either way
    // changes an equals sign.
    std::string target(n + 2, '=');
    CopyText(target.data() + 1, letters.data(), n);
    EXPECT_EQ(target.substr(1, n), letters) << n;
    EXPECT_EQ(target.front(), '=') << n;
    EXPECT_EQ(target.back(), '=') << n;
  }
}

TEST(IsTextAsciiTest, FindsAHighByteAtAnyPlace) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::string s = Letters(n);
    EXPECT_TRUE(IsTextAscii(s)) << n;
    for (size_t at = 0; at < n; ++at) {
      for (char high : {'\x80', '\xE9', '\xFF'})
        ASSERT_FALSE(IsTextAscii(Marked(s, at, high))) << n << " at " << at;
    }
  }
}

TEST(IsTextAsciiTest, LooksOnlyWithinTheText) {
  const std::string mixed = std::string(40, '\xE9') + Letters(40) + std::string(40, '\xE9');
  const std::string_view text(mixed);
  // Each view starts right after a high byte, and the one of 40 also ends right before one;
  // reading outside the view would give false.
  for (size_t n : {0, 1, 7, 31, 32, 40}) EXPECT_TRUE(IsTextAscii(text.substr(40, n))) << n;
  EXPECT_FALSE(IsTextAscii(text.substr(39, 41)));
  EXPECT_FALSE(IsTextAscii(text.substr(40, 41)));
  // Holds the last letter, at 79, and the first high byte after it, at 80.
  EXPECT_FALSE(IsTextAscii(text.substr(79, 2)));
}

TEST(AreTextsAsciiTest, FindsAHighByteAtAnyPlaceOfEitherText) {
  // Every length up to 40, then steps of 13, which land exactly on 131.
  for (size_t n1 = 0; n1 <= kLongest; n1 += (n1 < 40 ? 1 : 13)) {
    for (size_t n2 : {size_t{0}, size_t{3}, size_t{31}, size_t{32}, size_t{77}, n1}) {
      const std::string s1 = Letters(n1);
      const std::string s2 = Letters(n2);
      EXPECT_TRUE(AreTextsAscii(s1, s2)) << n1 << " " << n2;
      for (size_t at = 0; at < n1; ++at) {
        for (char high : {'\x80', '\xE9', '\xFF'}) {
          const std::string marked = Marked(s1, at, high);
          ASSERT_FALSE(AreTextsAscii(marked, s2)) << n1 << " " << n2 << " at " << at;
          ASSERT_FALSE(AreTextsAscii(s2, marked)) << n2 << " " << n1 << " at " << at;
        }
      }
    }
  }
}

TEST(CountByteTest, CountsAtEveryLengthAndPlace) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::string letters = Letters(n);
    EXPECT_EQ(CountByte(letters, '\n'), 0u) << n;
    for (size_t at = 0; at < n; ++at) {
      EXPECT_EQ(CountByte(Marked(letters, at, '\n'), '\n'), 1u) << n << " at " << at;
    }
    // The letter a stands at 0, 26, 52 and so on: a length of 27 gives (27 + 25) / 26 = 2, and 0
    // gives 0.
    EXPECT_EQ(CountByte(letters, 'a'), (n + 25) / 26) << n;
  }
}

// Every byte a match, past the blocks whose matches one 8-bit lane can hold, for bytes with and
// without the high bit and for NUL; and a text seen only from inside a buffer.
TEST(CountByteTest, CountsPastWhatOneLaneHolds) {
  for (const char byte : {'\n', '\0', static_cast<char>(0xFF), static_cast<char>(0x80)}) {
    // An 8-bit lane counts to 255 at most, so 256 blocks of 32 matches would wrap it to 0 unless
    // the lanes are summed in time. The extra 17 leaves a partial block at the end.
    for (const size_t n : {size_t{255 * 32}, size_t{256 * 32}, size_t{255 * 32 * 3 + 17}, size_t{100000}}) {
      const std::string same(n, byte);
      EXPECT_EQ(CountByte(same, byte), n) << int{byte} << " " << n;
      EXPECT_EQ(CountByte(same, 'x'), 0u) << int{byte} << " " << n;
    }
  }
  const std::string framed = "\n\n" + std::string(300, 'a') + "\n" + std::string(8000, '\n') + "\n\n";
  // The view cuts off two newlines at each end, leaving 1 + 8000 to count.
  EXPECT_EQ(CountByte(std::string_view(framed).substr(2, framed.size() - 4), '\n'), 8001u);
}

}  // namespace
