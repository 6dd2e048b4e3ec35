#pragma once
// The options that several commands take, each defined once, and the settings that bench and sweep
// share with their checks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "measure/Algorithms.h"

namespace ombrelis {

// --algorithm A[,B...]: names of the table's sorts, separated by commas.
OptionSpec AlgorithmsOption(const AlgorithmTable& table, std::vector<const SortAlgorithm*>& algorithms);
// The help's section on the names that --algorithm accepts.
std::string AlgorithmListHelp(const AlgorithmTable& table);
OptionSpec CountOption(int32_t& count);
OptionSpec DescendingOption(uint8_t& direction);
OptionSpec ZeroTerminatedOption(std::string help, char& terminator);

// What bench and sweep both set: the sorts, the strings they sort, the runs and where the CSV goes.
struct MeasureSettings {
  explicit MeasureSettings(int32_t defaultRuns) : runs(defaultRuns) {}

  std::vector<const SortAlgorithm*> algorithms;
  int32_t length = 250;
  int32_t depth = 250;
  int32_t runs;
  std::optional<int32_t> seed;
  std::optional<std::string> csvFile;
  bool help = false;
};

// The shared options, for each command to list in its table where its help shows them.
struct MeasureOptions {
  OptionSpec algorithm, length, depth, runs, seed, csv, help;
};
// The help of --runs, --seed and --csv says what each means to the command.
MeasureOptions MeasureOptionsFor(const AlgorithmTable& table, MeasureSettings& settings, std::string runsHelp,
                                 std::string seedHelp, std::string csvHelp);

// After the options: refuses operands and too few runs; no --algorithm means the window's sort.
void CompleteMeasureSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                             MeasureSettings& settings);

}  // namespace ombrelis
