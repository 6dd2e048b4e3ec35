#include "system/HugePageHeap.h"

#include <unistd.h>

#include <cstdlib>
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
  return !text.empty() && text.find("[never]") == std::string::npos;
}

}  // namespace

void RestartWithHugePageHeap(char** argv) {
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::string tunables = current ? current : "";
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos || SanitizedBuild() ||
      !KernelOffersHugePages()) {
    return;
  }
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
