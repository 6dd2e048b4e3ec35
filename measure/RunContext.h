#pragma once
// What surrounds a measurement and may explain its figures: the machine as this process sees it, the
// build that measured, and the moments and the load of the run. Two reports of the same command on
// the same machine differ only in the run's moments and load, so that they compare field by field.

#include <cstdint>
#include <optional>
#include <string>

namespace ombrelis {

struct MachineDescription {
  std::string cpu;                   // the model name the system reports
  unsigned cores = 0;                // processors this process may run on: its affinity, as taskset sets it
  unsigned processorsPresent = 0;    // processors the system has online
  uint64_t memoryBytes = 0;          // the system's memory, in all
  std::string kernel;                // the system's name, release, version and machine, as uname gives them
  std::string transparentHugePages;  // the mode the system selects: always, madvise or never
};

struct BuildDescription {
  std::string version;
  std::string compiler;
  std::string compilerFlags;
  std::string buildType;
};

// The system's run queue averaged over 1, 5 and 15 minutes.
struct LoadAverage {
  double oneMinute = 0;
  double fiveMinutes = 0;
  double fifteenMinutes = 0;
};

struct RunContext {
  MachineDescription machine;
  BuildDescription build;
  std::string started;                    // ISO 8601, local time with its offset from UTC
  std::string finished;                   // the same, once the measurement is done
  std::optional<LoadAverage> loadBefore;  // none where the system does not publish it
  std::optional<LoadAverage> loadAfter;
};

MachineDescription DescribeMachine();
BuildDescription DescribeBuild();
std::optional<LoadAverage> ReadLoadAverage();
// Now, as ISO 8601 text: "2027-01-03T05:04:31+01:00".
std::string IsoTimeNow();

// The context of a run that starts now; FinishRun adds its end.
RunContext StartRun();
void FinishRun(RunContext& context);

}  // namespace ombrelis
