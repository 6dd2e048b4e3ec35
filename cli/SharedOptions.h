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
#include "measure/Results.h"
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
  bool version = false;
};

// The shared options, for each command to list in its table where its help shows them.
struct MeasureOptions {
  OptionSpec algorithm, kind, input, zeroTerminated, length, depth, runs, seed, csv, help, version;
};
// The help of --input, --runs, --seed and --csv says what each means to the command.
MeasureOptions MeasureOptionsFor(const AlgorithmTable& table, MeasureSettings& settings,
                                 std::string inputHelp, std::string runsHelp, std::string seedHelp,
                                 std::string csvHelp);

// Refuses a negative number of warm-up runs, or more than kMostRuns.
void CheckWarmup(int32_t warmup);

// After the options: refuses operands, too few or too many runs, and a kind with a file; no
// --algorithm means the window's sort.
void CompleteMeasureSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                             MeasureSettings& settings);

// Takes the C library's collation and character set (LC_COLLATE, LC_CTYPE) from the environment
// (LC_ALL, then the category, then LANG), which the sort of the locale orders by; the other
// categories stay C, whose decimal point the reports write.
void CollateAsTheEnvironmentSays();

// The kind of the random lists, letters when none is given; nullptr when the lists come from a file.
const DataKindInfo* ListKind(const MeasureSettings& settings);

// Where the lists come from: the kind, or the file, read now (raises InputError), whole or up to
// the most strings a list will hold.
ListSource MakeListSource(const MeasureSettings& settings, std::optional<int64_t> mostStrings);

// "de 250 caractères de type dna", "de type words", "de « lignes.txt »": what the lists are.
std::string ListDescription(const MeasureSettings& settings);

// Where the lists come from, as the reports give it; seed is that of the random lists.
ListOrigin ListOriginOf(const MeasureSettings& settings, int64_t seed);

// A file that a command writes a report into, and the option that names it.
struct ReportFile {
  std::string option;  // as the user writes it: "--json"
  std::string name;
};

// Refuses, as a usage error and before any work, a report file that is the input or another
// report's file: the report would destroy the strings it measures, or one report would replace the
// other. One file under two names (./F and F, a hard link, a symbolic link) is caught, since files
// are compared by device and inode; names that are not files yet, by their place. Devices, pipes
// and other files that are not regular are written as streams, which several reports may share.
void RefuseSharedReportFiles(const MeasureSettings& settings, const std::vector<ReportFile>& reports);

}  // namespace ombrelis
