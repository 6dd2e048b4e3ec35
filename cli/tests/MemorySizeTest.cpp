// The sort command's --buffer-size values, read as GNU's syntax has them.
#include "cli/MemorySize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace ombrelis {
namespace {

constexpr MemorySize Bytes(uint64_t bytes) { return {MemorySize::Reading::Bytes, bytes}; }
constexpr MemorySize kInvalid{MemorySize::Reading::Invalid, 0};
constexpr MemorySize kTooLarge{MemorySize::Reading::TooLarge, 0};

// As GNU sort 9.1 reads them: blanks and a plus sign before the number, a share of the memory past
// 100 %, and anything beyond 2^64 - 1 bytes too large rather than cut down.
TEST(MemorySizeTest, ReadsGnuSizes) {
  const std::pair<const char*, MemorySize> cases[] = {
      {"10", Bytes(10 << 10)},
      {"10b", Bytes(10)},
      {"3K", Bytes(3 << 10)},
      {"3k", Bytes(3 << 10)},
      {"500M", Bytes(500ull << 20)},
      {"2G", Bytes(2ull << 30)},
      {"1T", Bytes(1ull << 40)},
      {"0", Bytes(0)},
      {"+1", Bytes(1 << 10)},
      {" 1M", Bytes(1 << 20)},
      {"15E", Bytes(15ull << 60)},
      {"17179869183G", Bytes(17179869183ull << 30)},
      {"16E", kTooLarge},
      {"17179869184G", kTooLarge},
      {"1Z", kTooLarge},
      {"1Y", kTooLarge},
      {"99999999999999999999", kTooLarge},
      {"", kInvalid},
      {"M", kInvalid},
      {"1X", kInvalid},
      {"-1", kInvalid},
      {"1MB", kInvalid},
      {"1.5M", kInvalid},
      {"99999999999999999999X", kInvalid},
  };
  for (const auto& [text, size] : cases) EXPECT_EQ(ParseMemorySize(text), size) << text;
  const MemorySize half = ParseMemorySize("50%");
  ASSERT_EQ(half.reading, MemorySize::Reading::Bytes);
  EXPECT_GT(half.bytes, 0u);
  EXPECT_EQ(ParseMemorySize("100%").bytes / 2 / 1024, half.bytes / 1024);
  EXPECT_EQ(ParseMemorySize("200%").bytes / 4 / 1024, half.bytes / 1024);
}

}  // namespace
}  // namespace ombrelis
