#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "system/Exceptions.h"
#include "system/MemoryGuard.h"

using namespace ombrelis;

namespace {

TEST(MemoryGuardTest, AcceptsWhatTheMachineHas) {
  EXPECT_GT(AvailableMemoryBytes(), uint64_t{16} << 20);
  EXPECT_NO_THROW(EnsureMemoryAvailable(1 << 20));
}

TEST(MemoryGuardTest, RefusesMoreThanTheMachineHas) {
  EXPECT_THROW(EnsureMemoryAvailable(AvailableMemoryBytes() + (uint64_t{1} << 30)), EOutOfMemory);
}

TEST(MemoryGuardTest, GrantsWhatIsAvailableOfWhatIsAskedAhead) {
  const uint64_t available = AvailableMemoryBytes();
  EXPECT_EQ(GrantMemory(1 << 20, 64 << 20), uint64_t{64} << 20);
  const uint64_t granted = GrantMemory(1 << 20, available + (uint64_t{1} << 40));
  EXPECT_GE(granted, uint64_t{1} << 20);
  EXPECT_LE(granted, available + (uint64_t{1} << 30));
  EXPECT_THROW(GrantMemory(available + (uint64_t{1} << 30), available + (uint64_t{2} << 30)), EOutOfMemory);
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory takes terabytes of address space, so an address-space limit cannot
// be lowered under it.
TEST(MemoryGuardDeathTest, HonoursALoweredAddressSpaceLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 512ull << 20;
        setrlimit(RLIMIT_AS, &limit);
        const uint64_t left = AvailableMemoryBytes();
        bool refused = false;
        try {
          EnsureMemoryAvailable(left + 1);
        } catch (const EOutOfMemory&) {
          refused = true;
        }
        // A small need is met even when the room asked ahead is not there.
        const bool smallGranted = GrantMemory(1 << 10, uint64_t{1} << 40) >= (1 << 10);
        std::exit(left < (512ull << 20) && refused && smallGranted ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Under a limit that leaves room for a few stacks of the stack limit's size at most, new threads get
// smaller stacks, and they start.
TEST(MemoryGuardDeathTest, SizesNewThreadsStacksToALoweredAddressSpaceLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const uint64_t unlimitedStack = ThreadStackBytes();
  EXPECT_EXIT(
      {
        // 48 MiB beyond what the process maps already, found under a limit far above it.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = uint64_t{1} << 40;
        setrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = (uint64_t{1} << 40) - AddressSpaceLeftBytes() + (48ull << 20);
        setrlimit(RLIMIT_AS, &limit);
        const uint64_t left = AddressSpaceLeftBytes();
        SizeThreadStacksUnderAddressLimit();
        const uint64_t stack = ThreadStackBytes();
        bool ran = false;
        std::thread([&] { ran = true; }).join();
        std::exit(stack < unlimitedStack && stack <= std::max<uint64_t>(left / 16, 1 << 20) && ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
