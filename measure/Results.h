#pragma once
// What a measurement found, as plain data for its reports: the settings it ran with, each
// algorithm's timed runs, and where it ran. The commands fill it; the reporters only read it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/Measurement.h"
#include "measure/Report.h"
#include "measure/RunContext.h"
#include "measure/Statistics.h"
#include "sort/SortKey.h"

namespace ombrelis {

// Where the strings of the sorted lists came from: random strings of a kind, made from a seed, or
// the lines of a file.
struct ListOrigin {
  std::string kind;                  // the data kind's name; empty for a file
  std::optional<int32_t> length;     // the length of every string, for the kinds of fixed length
  std::optional<std::string> input;  // the file, as the user named it
  std::optional<int64_t> seed;       // the first list's seed; none for a file, whose lines never change
};

// bench's settings.
struct BenchParameters {
  ListOrigin lists;
  int32_t depth = 0;
  Direction direction = Direction::Ascending;  // reported as the window gives it, 1 or 0
  int32_t runs = 0;
  int32_t warmup = 0;
  bool check = false;
};

// One algorithm's counted runs, in order.
struct AlgorithmRuns {
  std::string name;                 // as --algorithm names it
  std::vector<SortTiming> timings;  // each run's time for one sort
  uint64_t peakBytes = 0;           // the process's peak resident memory over the runs
  bool peakOfSort = true;           // that peak counts from the sorts' starts, not from the process's
  unsigned threads = 1;             // the threads the sort was given, its caller's included
  int32_t sortsPerSample = 1;       // sorts of fresh copies timed together in each run
};

// Each run's time in nanoseconds, as the statistics take them.
std::vector<double> Nanoseconds(const AlgorithmRuns& runs);

struct BenchResult {
  BenchParameters parameters;
  std::string description;  // what was measured, in one sentence for people
  int32_t count = 0;        // strings in each list
  double characters = 0;    // characters in each list, on average over the counted runs
  std::vector<AlgorithmRuns> algorithms;
  RunContext context;
};

// The seed of the list that counted run i (from 0) sorted; none when the lists come from a file.
std::optional<int64_t> RunSeed(const BenchParameters& parameters, size_t run);

// Each algorithm after the first against the first: which is faster, and by how much.
struct Comparison {
  const AlgorithmRuns* faster;
  const AlgorithmRuns* slower;
  Ratio ratio;  // the slower median over the faster
};

std::vector<Comparison> Comparisons(const std::vector<AlgorithmRuns>& algorithms);

// What a sweep varies from one point to the next.
enum class SweepVariable { Count, Length, Depth };

// Its name, as --vary takes it and the reports give it: count, length or depth.
const char* SweepVariableName(SweepVariable variable);

// One algorithm's runs at one point of a sweep.
struct SweepPoint {
  int32_t count = 0;
  std::optional<int32_t> length;  // for the kinds of fixed length
  int32_t depth = 0;
  int32_t sortsPerSample = 1;
  std::vector<double> nanoseconds;  // each run's time for one sort

  // The value of the variable at this point.
  int32_t Value(SweepVariable variable) const;
};

struct SweepSeries {
  std::string name;  // as --algorithm names it
  unsigned threads = 1;
  std::vector<SweepPoint> points;  // in the order of the variable's values
};

// sweep's settings.
struct SweepParameters {
  ListOrigin lists;  // the length there is the fixed one, when the sweep does not vary it
  SweepVariable variable = SweepVariable::Count;
  int32_t from = 0;
  int32_t to = 0;
  double factor = 2;
  int32_t count = 0;   // when the sweep does not vary it
  int32_t depth = 0;   // when the sweep does not vary it
  int32_t runs = 0;    // at each point
  int32_t warmup = 0;  // at each point
};

struct SweepResult {
  SweepParameters parameters;
  std::string description;  // what was measured, in one sentence for people
  std::vector<SweepSeries> series;
  RunContext context;
};

}  // namespace ombrelis
