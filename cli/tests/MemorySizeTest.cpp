// The sort command's --buffer-size values, read as GNU's syntax has them.
#include "cli/MemorySize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace ombrelis {
namespace {

TEST(MemorySizeTest, ReadsGnuSizes) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"10", 10 << 10},       {"10b", 10},
      {"3K", 3 << 10},        {"3k", 3 << 10},
      {"500M", 500ull << 20}, {"2G", 2ull << 30},
      {"1T", 1ull << 40},     {"1Y", UINT64_MAX},
      {"", std::nullopt},     {"M", std::nullopt},
      {"1X", std::nullopt},   {"-1", std::nullopt},
      {"1MB", std::nullopt},  {"101%", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(ParseMemorySize(text), bytes) << text;
  const std::optional<uint64_t> half = ParseMemorySize("50%");
  ASSERT_TRUE(half.has_value());
  EXPECT_GT(*half, 0u);
  EXPECT_EQ(ParseMemorySize("100%").value() / 2 / 1024, *half / 1024);
}

}  // namespace
}  // namespace ombrelis
