/*
 * Gathers the circumstances of a measurement from Linux's /proc and /sys files, from system calls
 * and from constants fixed at build time. StartRun fills a context with the machine, the build and
 * the starting time and load, and leaves its end empty; FinishRun completes that same context, so
 * it has to come after the last sort measured. A source that cannot be opened yields a fallback:
 * kUnknown, 0 or no load.
 */
#include "measure/RunContext.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <limits>

#include "system/TaskPool.h"
#include "system/Version.h"

namespace ombrelis {

namespace {

constexpr const char* kUnknown = "inconnu";

// /proc/cpuinfo repeats the model for each processor, so the first match is enough; where no line
// starts with "model name" the answer is kUnknown.
std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.starts_with("model name")) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return kUnknown;
}

uint64_t MemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  uint64_t kilobytes = 0;
  while (meminfo >> name >> kilobytes) {
    if (name == "MemTotal:") return kilobytes * 1024;
    // Drops the unit and the line's end, so that the next extraction starts on a name.
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

std::string Kernel() {
  utsname names{};
  if (uname(&names) != 0) return kUnknown;
  return std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
}

// The file lists every mode and brackets the one selected: "always [madvise] never".
std::string TransparentHugePages() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(setting, modes);
  const size_t open = modes.find('['), close = modes.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return kUnknown;
  // In "always [madvise] never" open is 7 and close is 15: the 15 - 7 - 1 = 7 characters from
  // index 8 are "madvise".
  return modes.substr(open + 1, close - open - 1);
}

std::string Compiler() {
#if defined(__clang__)
  return "Clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return __VERSION__;
#endif
}

}  // namespace

MachineDescription DescribeMachine() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return {CpuModel(),    AvailableCores(), online > 0 ? static_cast<unsigned>(online) : 1u,
          MemoryBytes(), Kernel(),         TransparentHugePages()};
}

BuildDescription DescribeBuild() { return {kVersion, Compiler(), kCompilerFlags, kBuildType}; }

std::optional<LoadAverage> ReadLoadAverage() {
  std::ifstream file("/proc/loadavg");
  LoadAverage load;
  if (!(file >> load.oneMinute >> load.fiveMinutes >> load.fifteenMinutes)) return std::nullopt;
  return load;
}

std::string IsoTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], offset[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // strftime writes the offset as +hhmm; ISO 8601's extended form, which the date uses, wants +hh:mm.
  std::strftime(offset, sizeof offset, "%z", &local);
  const std::string zone = offset;
  // "+0100" is cut after its sign and hours: "+01", then ":", then "00".
  return std::string(date) + zone.substr(0, 3) + ":" + zone.substr(3);
}

RunContext StartRun() {
  // Braces evaluate left to right: the starting time is read once the machine is described, and
  // the load after it.
  return {DescribeMachine(), DescribeBuild(), IsoTimeNow(), "", ReadLoadAverage(), std::nullopt};
}

void FinishRun(RunContext& context) {
  context.finished = IsoTimeNow();
  context.loadAfter = ReadLoadAverage();
}

}  // namespace ombrelis
