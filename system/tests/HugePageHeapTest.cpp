#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "system/HugePageHeap.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

// A driver folder of sysfs with one device per features string given.
fs::path BalloonDriver(const std::vector<std::string>& devices) {
  const fs::path folder =
      fs::path(testing::TempDir()) / testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (size_t k = 0; k < devices.size(); ++k) {
    const fs::path device = folder / ("virtio" + std::to_string(k));
    fs::create_directory(device);
    std::ofstream(device / "features") << devices[k] << '\n';
  }
  return folder;
}

struct FeaturesCase {
  std::vector<std::string> devices;
  bool reported;
};

TEST(HugePageHeapTest, FreePageReportingIsReadFromTheBalloonsFifthFeatureBit) {
  const FeaturesCase cases[] = {
      {{"0110010100000000000000000000000010000000"}, true},   // as the virtual machine of the figures
      {{"0110000100000000000000000000000010000000"}, false},  // statistics and deflation, no reporting
      {{"0000100000"}, false},                                // bit 4, its neighbour
      {{"00000"}, false},                                     // too short to hold bit 5
      {{"0000000000", "0000010000"}, true},                   // the second of two balloons
      {{}, false},                                            // a driver with no device
  };
  for (const FeaturesCase& c : cases) {
    EXPECT_EQ(FreePagesReportedBy(BalloonDriver(c.devices)), c.reported)
        << (c.devices.empty() ? "(none)" : c.devices.back());
  }
}

TEST(HugePageHeapTest, NoBalloonDriverMeansNoReporting) {
  EXPECT_FALSE(FreePagesReportedBy(fs::path(testing::TempDir()) / "no-such-driver"));
}

}  // namespace
