#pragma once
// The options that several commands take, each defined once, and the settings that bench and sweep
// share with their checks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "data/DataKinds.h"
#include "measure/ListSource.h"
#include "sort/Algorithms.h"

namespace ombrelis {

// --algorithm A[,B...]: names of the table's sorts, separated by commas.
OptionSpec AlgorithmsOption(const AlgorithmTable& table, std::vector<const SortAlgorithm*>& algorithms);
// The help's section on the names that --algorithm accepts, each with what it is.
std::string AlgorithmListHelp(const AlgorithmTable& table);
// --kind K: a data kind, by name.
OptionSpec KindOption(std::string help, std::optional<DataKind>& kind);
// The help's section on the names that --kind accepts.
std::string DataKindListHelp();
// The value of --count: a number of strings, which cannot be negative.
int32_t ParseCount(std::string_view text);
OptionSpec CountOption(int32_t& count);
OptionSpec DescendingOption(Direction& direction);
OptionSpec ZeroTerminatedOption(std::string help, char& terminator);

// The most runs, and the most warm-up runs, a measurement takes: more than anyone waits for.
constexpr int32_t kMostRuns = 1'000'000;

// What bench and sweep both set: the sorts, the strings they sort, the runs and where the CSV goes.
struct MeasureSettings {
  explicit MeasureSettings(int32_t defaultRuns) : runs(defaultRuns) {}

  std::vector<const SortAlgorithm*> algorithms;
  std::optional<DataKind> kind;  // letters when neither it nor a file is given
  std::optional<std::string> inputFile;
  char terminator = '\n';
  int32_t length = 250;
  int32_t depth = 250;
  int32_t runs;
  std::optional<int32_t> seed;
  std::optional<std::string> csvFile;
  bool help = false;
};

// The shared options, for each command to list in its table where its help shows them.
struct MeasureOptions {
  OptionSpec algorithm, kind, input, zeroTerminated, length, depth, runs, seed, csv, help;
};
// The help of --input, --runs, --seed and --csv says what each means to the command.
MeasureOptions MeasureOptionsFor(const AlgorithmTable& table, MeasureSettings& settings,
                                 std::string inputHelp, std::string runsHelp, std::string seedHelp,
                                 std::string csvHelp);

// After the options: refuses operands, too few or too many runs, and a kind with a file; no
// --algorithm means the window's sort.
void CompleteMeasureSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                             MeasureSettings& settings);

// The kind of the random lists, letters when none is given; nullptr when the lists come from a file.
const DataKindInfo* ListKind(const MeasureSettings& settings);

// Where the lists come from: the kind, or the file, read whole now (raises InputError).
ListSource MakeListSource(const MeasureSettings& settings);

// "de 250 caractères de type dna", "de type words", "de « lignes.txt »": what the lists are.
std::string ListDescription(const MeasureSettings& settings);

}  // namespace ombrelis
