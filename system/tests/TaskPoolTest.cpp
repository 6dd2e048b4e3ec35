/*
 * Exercises the pool's queue and its sharing of loops at several thread counts, then what it gets
 * from the system: processors and threads. The work counts itself in atomics, which are read once
 * ParallelFor or RunAll has returned, since other threads may be adding until then. The
 * address-space limit applies to a whole process, so that case runs in a child.
 */
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "system/TaskPool.h"
#include "testsupport/ProcessStatus.h"

using namespace ombrelis;

namespace {

class TaskPoolSizes : public ::testing::TestWithParam<unsigned> {};

TEST_P(TaskPoolSizes, ParallelForCallsEveryIndexOnce) {
  TaskPool pool(GetParam());
  // 0 returns before anything is shared, and 1 queues no helper. With 8 threads, 7 queues min(6,
  // 7) = 6 helpers, and 5000 queues all 7.
  for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{5000}}) {
    std::vector<std::atomic<int>> calls(count);
    pool.ParallelFor(count, [&](size_t k) { calls[k].fetch_add(1); });
    for (size_t k = 0; k < count; ++k) ASSERT_EQ(calls[k].load(), 1) << "index " << k << " of " << count;
  }
}

TEST_P(TaskPoolSizes, ParallelForRangesCoversEveryIndexOnceInRangesOfTheSize) {
  TaskPool pool(GetParam());
  // In ranges of 3, a count of 7 makes (7 + 2) / 3 = 3 calls: [0, 3), [3, 6) and [6, 7). 6 makes
  // two full ones and 0 makes none.
  for (const size_t count : {size_t{0}, size_t{1}, size_t{6}, size_t{7}, size_t{5001}}) {
    std::vector<std::atomic<int>> calls(count);
    std::atomic<size_t> shortRanges = 0;
    pool.ParallelForRanges(count, 3, [&](size_t begin, size_t end) {
      // A failed ASSERT leaves only this call of the body; the indices it skipped then show up in
      // the counts below.
      ASSERT_EQ(begin % 3, 0u);
      ASSERT_LE(end - begin, 3u);
      if (end - begin < 3) shortRanges.fetch_add(1);
      for (size_t k = begin; k < end; ++k) calls[k].fetch_add(1);
    });
    for (size_t k = 0; k < count; ++k) ASSERT_EQ(calls[k].load(), 1) << "index " << k << " of " << count;
    EXPECT_EQ(shortRanges.load(), count % 3 == 0 ? 0u : 1u) << count;
  }
}

// A tree of tasks, each spawning two more down to a depth, every one of which calls ParallelFor:
// RunAll returns once all of them, those spawned late included, are done.
TEST_P(TaskPoolSizes, RunAllWaitsForTasksThatSpawnTasks) {
  TaskPool pool(GetParam());
  std::atomic<int> tasks{0};
  std::atomic<int> blocks{0};
  std::function<void(int)> grow = [&](int level) {
    tasks.fetch_add(1);
    pool.ParallelFor(4, [&](size_t) { blocks.fetch_add(1); });
    if (level == 0) return;
    // level is copied because this call may be over before the task runs; the rest is taken by
    // reference and must last until RunAll returns.
    pool.Spawn([&, level] { grow(level - 1); });
    pool.Spawn([&, level] { grow(level - 1); });
  };
  pool.Spawn([&] { grow(9); });
  pool.RunAll();
  // Levels 9 down to 0 hold 1, 2, 4 and so on up to 512 tasks: 2^10 - 1 in all.
  EXPECT_EQ(tasks.load(), 1023);
  EXPECT_EQ(blocks.load(), 4 * 1023);
}

TEST_P(TaskPoolSizes, ATaskFailureReachesRunAllAfterTheOtherTasks) {
  TaskPool pool(GetParam());
  std::atomic<int> done{0};
  for (int k = 0; k < 50; ++k) {
    pool.Spawn([&, k] {
      if (k == 20) throw std::runtime_error("tâche 20");
      done.fetch_add(1);
    });
  }
  EXPECT_THROW(pool.RunAll(), std::runtime_error);
  // Task 20 throws before it counts itself, and its failure does not stop the tasks queued behind
  // it.
  EXPECT_EQ(done.load(), 49);
  // RunAll clears the failure as it raises it, so the pool can be used again and the next RunAll
  // does not repeat it.
  pool.Spawn([&] { done.fetch_add(1); });
  EXPECT_NO_THROW(pool.RunAll());
  EXPECT_EQ(done.load(), 50);
}

TEST_P(TaskPoolSizes, AParallelForFailureReachesItsCaller) {
  TaskPool pool(GetParam());
  std::atomic<int> calls{0};
  EXPECT_THROW(pool.ParallelFor(100,
                                [&](size_t k) {
                                  calls.fetch_add(1);
                                  if (k == 60) throw std::runtime_error("bloc 60");
                                }),
               std::runtime_error);
  // Block 60 counts itself before it throws, and the exception is held back until all 100 calls
  // are over.
  EXPECT_EQ(calls.load(), 100);
}

// 0 and 1 both start no worker, which leaves the caller to do everything alone.
INSTANTIATE_TEST_SUITE_P(Threads, TaskPoolSizes, ::testing::Values(0u, 1u, 2u, 4u, 8u));

TEST(TaskPoolTest, CountsTheCallerAmongItsThreads) {
  EXPECT_EQ(TaskPool(0).Threads(), 1u);
  EXPECT_EQ(TaskPool(1).Threads(), 1u);
  EXPECT_EQ(TaskPool(3).Threads(), 3u);
}

// The processors a thread may use are those of its affinity, not all the machine's.
TEST(TaskPoolTest, AvailableCoresFollowsTheAffinity) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(AvailableCores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
  // Searched for in the mask, since processor 0 may be one this process is not allowed to use.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  unsigned seen = 0;
  // Pid 0 means the calling thread, so the narrowed mask ends with this thread and the other tests
  // keep theirs. If the mask is refused, seen stays 0 and the test fails.
  std::thread pinned([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) seen = AvailableCores();
  });
  pinned.join();
  EXPECT_EQ(seen, 1u);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs a pool of 100 threads with almost no address space left for their stacks, and exits with
// status 0 when it started fewer and still did all its work.
[[noreturn]] void RunPoolShortOfAddressSpace() {
  // With stacks of 8 MiB, the usual default, 64 MiB holds fewer than 8 of the 99 workers asked
  // for.
  const rlimit limit{ProcessStatusBytes("VmSize") + (64 << 20), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
  TaskPool pool(100);
  std::atomic<int> calls{0};
  pool.ParallelFor(1000, [&](size_t) { calls.fetch_add(1); });
  // std::exit does not destroy locals, so the pool's destructor is not run here.
  std::exit(pool.Threads() < 100 && calls.load() == 1000 ? 0 : 1);
}

// When the system refuses threads, the pool goes on with those it could start.
TEST(TaskPoolDeathTest, GoesOnWithFewerThreadsWhenTheSystemRefusesThem) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve address space of their own";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunPoolShortOfAddressSpace(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
