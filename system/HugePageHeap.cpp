/*
 * Reads from sysfs whether huge pages are on offer and whether they pay, and restarts the program
 * with the malloc setting that asks for them. The setting travels in the environment, where the
 * new process finds it and so does not restart again.
 */
#include "system/HugePageHeap.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ombrelis {

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb=1";

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

bool KernelOffersHugePages() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(setting, text);
  // The kernel brackets the mode in force, as in always [madvise] never, so a bare never does not
  // count. An unreadable file leaves the text empty, which means no.
  return !text.empty() && text.find("[never]") == std::string::npos;
}

// The balloon device's feature bits, one character each from bit 0 on; bit 5 is free page reporting.
constexpr size_t kFreePageReportingBit = 5;
constexpr const char* kBalloonDriver = "/sys/bus/virtio/drivers/virtio_balloon";

}  // namespace

bool FreePagesReportedBy(const std::filesystem::path& balloonDriver) {
  std::error_code error;
  // With an error code given, a missing folder yields no entries instead of throwing, and the
  // answer is false.
  for (const auto& entry : std::filesystem::directory_iterator(balloonDriver, error)) {
    std::ifstream features(entry.path() / "features");
    std::string bits;
    if (std::getline(features, bits) && bits.size() > kFreePageReportingBit &&
        bits[kFreePageReportingBit] == '1')
      return true;
  }
  return false;
}

bool HugePagesPayForFreshMemory() {
  static const bool pay = KernelOffersHugePages() && !FreePagesReportedBy(kBalloonDriver);
  return pay;
}

void RestartWithHugePageHeap(char** argv) {
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::string tunables = current ? current : "";
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos || SanitizedBuild() ||
      !KernelOffersHugePages()) {
    return;
  }
  // Tunables are separated by colons; those already set are kept.
  const std::string wanted = tunables.empty() ? kTunable : tunables + ":" + kTunable;
  if (setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: the restart failed, so go on as started, without the setting.
  if (current)
    setenv("GLIBC_TUNABLES", current, 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace ombrelis
