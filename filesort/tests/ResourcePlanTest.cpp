// The plan of a sort of lines: the threads of each stage, the fan-in the descriptors leave, and the
// choice between reading the files whole and sorting them in runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/ResourcePlan.h"
#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"
#include "system/MemoryGuard.h"
#include "system/TaskPool.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

LineSortSettings WithThreads(unsigned threads) {
  LineSortSettings settings;
  settings.memoryBudget = 64 << 20;
  settings.threads = threads;
  return settings;
}

// The process holds the caller and N more: the readers are all of them, the sort and the output's
// copiers N, the caller then waiting or writing.
TEST(ResourcePlanTest, EveryStageKeepsWithinTheBoundAndNoBoundMeansEveryProcessor) {
  for (const unsigned threads : {1u, 2u, 7u}) {
    const ResourcePlan plan = PlanMerge(WithThreads(threads));
    EXPECT_EQ(plan.readerThreads, threads + 1) << threads;
    EXPECT_EQ(plan.sortThreads, threads) << threads;
    EXPECT_EQ(plan.writerThreads, threads) << threads;
  }
  EXPECT_EQ(PlanMerge(WithThreads(0)).sortThreads, AvailableCores());
}

// Under a descriptor limit, each descriptor the process holds takes one file from a merge pass.
TEST(ResourcePlanTest, TheFanInLeavesRoomForTheDescriptorsHeld) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 64);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const unsigned before = PlanMerge(WithThreads(1)).filesPerMerge;
  std::vector<int> held;
  for (int k = 0; k < 5; ++k) held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const unsigned after = PlanMerge(WithThreads(1)).filesPerMerge;
  for (int k = 0; k < 50; ++k) held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const unsigned fewest = PlanMerge(WithThreads(1)).filesPerMerge;
  for (const int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_LT(before, 64u);
  EXPECT_EQ(after, before - 5);
  EXPECT_EQ(fewest, 2u);  // a merge needs two inputs, whatever is left
  LineSortSettings asked = WithThreads(1);
  asked.mostFilesPerMerge = 1;
  EXPECT_EQ(PlanMerge(asked).filesPerMerge, 2u);
}

// Whatever the budget, down to 0, the buffers of the merge and of the runs together stay within the
// budget the plan takes, which is never below the least.
TEST(ResourcePlanTest, TheBuffersOfEachStageFitTheBudget) {
  for (const uint64_t asked : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 10, kLeastMemoryBudget, uint64_t{3} << 20,
                               uint64_t{20} << 20, uint64_t{300} << 20}) {
    LineSortSettings settings = WithThreads(4);
    settings.memoryBudget = asked;
    const ResourcePlan plan = PlanMerge(settings);
    const uint64_t budget = Budget(settings);
    EXPECT_EQ(budget, std::max(asked, kLeastMemoryBudget));
    EXPECT_LE(plan.runBytes + 2 * plan.streamBufferBytes, budget) << asked;
    EXPECT_LE(uint64_t{plan.filesPerMerge} * plan.mergeBufferBytes + plan.streamBufferBytes, budget) << asked;
    EXPECT_GE(plan.filesPerMerge, 2u);
    EXPECT_GT(plan.runBytes, 0u);
  }
}

// Where the runs overlap, the run written and the run read fit the runs' room together, and a merge
// pass made beside the run being read has half the budget; one thread, or buffers too small to
// halve, keep the runs one after the other. Input from bytes is never read whole.
TEST(ResourcePlanTest, OverlappingRunsShareTheRoomOfOne) {
  BytesSource bytes("b\na\n", "bytes");
  LineSource* inputs[] = {&bytes};
  struct PlanCase {
    unsigned threads;
    uint64_t budget;
    bool overlaps;
  };
  for (const PlanCase c : {PlanCase{4, uint64_t{300} << 20, true}, PlanCase{2, uint64_t{3} << 20, true},
                           PlanCase{1, uint64_t{300} << 20, false}, PlanCase{4, uint64_t{1} << 20, false}}) {
    LineSortSettings settings = WithThreads(c.threads);
    settings.memoryBudget = c.budget;
    const ResourcePlan plan = PlanSort(inputs, settings);
    const ResourcePlan merge = PlanMerge(settings);
    EXPECT_EQ(plan.runsOverlap, c.overlaps) << c.threads << " threads, " << c.budget;
    EXPECT_EQ(plan.writesInBackground, c.overlaps) << c.threads << " threads, " << c.budget;
    if (c.overlaps) {
      EXPECT_LE(2 * plan.runBytes + 2 * plan.streamBufferBytes, c.budget) << c.budget;
      EXPECT_LE(uint64_t{plan.filesPerMerge} * plan.mergeBufferBytes, c.budget / 2) << c.budget;
    } else {
      EXPECT_EQ(plan.runBytes, merge.runBytes) << c.budget;
      EXPECT_EQ(plan.mergeBufferBytes, merge.mergeBufferBytes) << c.budget;
    }
    EXPECT_GT(plan.runBytes, 0u);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory takes terabytes of address space, so the limit cannot be lowered
// under it. Under a limit, the threads' stacks and the budget share what it leaves: fewer threads, a
// lower budget, and never none.
TEST(ResourcePlanTest, AnAddressSpaceLimitLowersTheThreadsAndTheBudget) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  LineSortSettings settings = WithThreads(64);
  settings.memoryBudget = uint64_t{1} << 40;
  const unsigned unlimitedThreads = FittingThreads(64);
  rlimit low = saved;
  low.rlim_cur = 400ull << 20;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
  const uint64_t left = AddressSpaceLeftBytes();
  const unsigned threads = FittingThreads(64);
  const uint64_t budget = Budget(settings);
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(unlimitedThreads, 64u);
  EXPECT_GE(threads, 1u);
  EXPECT_LT(threads, 64u);
  EXPECT_LE((threads + 1) * (uint64_t{8} << 20), left);
  EXPECT_LT(budget, left / 2);
  EXPECT_GE(budget, kLeastMemoryBudget);
}
#endif

class WholeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(folder_); }

  std::string File(const std::string& name, int lines) const {
    const fs::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < lines; ++k) out << "line number " << k << '\n';
    return path.string();
  }

  fs::path folder_;
};

// Files are read whole only when every input is a regular file and their lines fit the budget.
TEST_F(WholeFilesTest, OnlyRegularFilesThatFitAreReadWhole) {
  FileSource small(File("small.txt", 1'000));
  FileSource large(File("large.txt", 100'000));
  BytesSource bytes("b\na\n", "bytes");
  LineSortSettings settings = WithThreads(1);
  settings.memoryBudget = 4 << 20;
  LineSource* fitting[] = {&small, &small};
  const ResourcePlan both = PlanSort(fitting, settings);
  ASSERT_TRUE(both.wholeFiles.has_value());
  EXPECT_EQ(both.wholeFiles->size(), 2u);
  LineSource* tooLarge[] = {&small, &large};  // 100,000 lines take more than 4 MB in memory
  EXPECT_FALSE(PlanSort(tooLarge, settings).wholeFiles.has_value());
  LineSource* notAFile[] = {&small, &bytes};
  EXPECT_FALSE(PlanSort(notAFile, settings).wholeFiles.has_value());
  settings.memoryBudget = 64 << 20;
  EXPECT_TRUE(PlanSort(tooLarge, settings).wholeFiles.has_value());
}

// A list holds fewer than 2^31 lines: 3 GiB of NULs, each ending a line under -z, go through runs
// however large the budget, where the same bytes as one line of -n are read whole. The file is
// sparse, so it takes no room on the disk.
TEST_F(WholeFilesTest, FilesOfMoreLinesThanAListHoldsGoThroughRuns) {
  const fs::path path = folder_ / "sparse";
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, uint64_t{3} << 30);
  FileSource sparse(path.string());
  LineSource* inputs[] = {&sparse};
  LineSortSettings settings = WithThreads(1);
  settings.memoryBudget = uint64_t{1} << 40;
  settings.terminator = '\0';
  EXPECT_FALSE(PlanSort(inputs, settings).wholeFiles.has_value());
  settings.terminator = '\n';
  EXPECT_TRUE(PlanSort(inputs, settings).wholeFiles.has_value());
}

std::shared_ptr<const LineOrder> KeyedBy(const std::string& key) {
  KeyOptionsReader reader;
  reader.Option("k", key);
  return std::make_shared<const LineOrder>(reader.Finish(), LocaleRules::Current());
}

// A sort by encoded keys holds each line's form beside it: its runs take half the lines, and files
// that fit as lines alone may not fit with their forms. A comparison sort holds no forms.
TEST_F(WholeFilesTest, TheFormsOfEncodedKeysTakeHalfOfTheRoomForLines) {
  FileSource file(File("lines.txt", 20'000));
  LineSource* inputs[] = {&file};
  LineSortSettings plain = WithThreads(1);
  plain.memoryBudget = 3 << 20;
  LineSortSettings encoded = plain;
  encoded.keyed = KeyedBy("2,2n");
  ASSERT_TRUE(encoded.keyed->HasEncoding());
  const ResourcePlan plainPlan = PlanSort(inputs, plain);
  const ResourcePlan encodedPlan = PlanSort(inputs, encoded);
  EXPECT_EQ(encodedPlan.runBytes, plainPlan.runBytes / 2);
  EXPECT_TRUE(plainPlan.wholeFiles.has_value());
  EXPECT_FALSE(encodedPlan.wholeFiles.has_value());
  ASSERT_TRUE(std::setlocale(LC_ALL, "fr_FR.UTF-8"));
  LineSortSettings collated = plain;
  collated.keyed = KeyedBy("2,2");
  std::setlocale(LC_ALL, "C");
  ASSERT_FALSE(collated.keyed->HasEncoding());
  EXPECT_EQ(PlanSort(inputs, collated).runBytes, plainPlan.runBytes);
}

}  // namespace
