#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "sort/BigStack.h"

using namespace ombrelis;

namespace {

uint64_t MachineMemoryBytes() {
  return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Each level writes a page of its own stack, so the levels really occupy the stack below them.
[[gnu::noinline]] uint64_t TouchPages(int levels) {
  volatile char page[4096];
  std::memset(const_cast<char*>(page), levels & 0x7F, sizeof page);
  if (levels == 0) return page[0];
  return page[levels % sizeof page] + TouchPages(levels - 1);
}

// A worst case sized stack that the work never comes near must not be refused: only the pages a
// recursion touches cost memory.
TEST(BigStackTest, AStackLargerThanTheMachinesMemoryCostsOnlyWhatIsTouched) {
  const uint64_t stackBytes = 4 * MachineMemoryBytes();
  uint64_t result = 0;
  EXPECT_NO_THROW(RunWithStack(
      stackBytes, [&] { result = TouchPages(1000); }, Placement::AnyProcessor));
  uint64_t expected = 0;
  for (int level = 0; level <= 1000; ++level) expected += level & 0x7F;
  EXPECT_EQ(result, expected);
}

TEST(BigStackTest, ADeepRecursionHasTheWholeStackItAskedFor) {
  // 64 MiB of stack pages, eight times what a thread gets by default.
  constexpr int kLevels = 16384;
  uint64_t result = 0;
  RunWithStack(
      uint64_t{1} << 30, [&] { result = TouchPages(kLevels); }, Placement::CallersProcessor);
  uint64_t expected = 0;
  for (int level = 0; level <= kLevels; ++level) expected += level & 0x7F;
  EXPECT_EQ(result, expected);
}

TEST(BigStackTest, TheWorksExceptionIsRaisedAgainInTheCaller) {
  EXPECT_THROW(
      RunWithStack(
          1 << 20, [] { throw std::range_error("raised on the sort's thread"); }, Placement::AnyProcessor),
      std::range_error);
}

}  // namespace
