/*
 * Writes bench and sweep results as CSV: a header line, then one line per timed run for a bench,
 * or one per measured point for a sweep. Both reporters build the context fields once and append
 * the same text to each line. Headers and rows are written by separate statements, so a column
 * added, removed or moved in one must be changed likewise in the other.
 */
#include <sstream>
#include <string>

#include "measure/Reporters.h"

namespace ombrelis {

namespace {

// An optional number as a field: empty when there is none.
template <typename Number>
std::string OptionalField(const std::optional<Number>& value) {
  // An absent value still takes its place between two commas, so the later columns do not shift.
  return value ? std::to_string(*value) : "";
}

// The 1-minute load average, as a plain number; empty where the system does not publish it.
std::string LoadField(const std::optional<LoadAverage>& load) {
  if (!load) return "";
  std::ostringstream text;
  // A stream drops trailing zeros, where std::to_string would turn 0.5 into 0.500000.
  text << load->oneMinute;
  return text.str();
}

// The context, the same on every line, at its end, so that the measured columns come first.
constexpr const char* kContextColumns =
    "cpu,cores,processors_present,memory_bytes,kernel,transparent_hugepages,compiler,compiler_flags,"
    "build_type,version,started,finished,load_before,load_after";

std::string ContextFields(const RunContext& context) {
  const MachineDescription& machine = context.machine;
  const BuildDescription& build = context.build;
  // The order must match kContextColumns name for name.
  return CsvField(machine.cpu) + "," + std::to_string(machine.cores) + "," +
         std::to_string(machine.processorsPresent) + "," + std::to_string(machine.memoryBytes) + "," +
         CsvField(machine.kernel) + "," + CsvField(machine.transparentHugePages) + "," +
         CsvField(build.compiler) + "," + CsvField(build.compilerFlags) + "," + CsvField(build.buildType) +
         "," + CsvField(build.version) + "," + context.started + "," + context.finished + "," +
         LoadField(context.loadBefore) + "," + LoadField(context.loadAfter);
}

// Two fields, kind and input; the second is empty when the lists do not come from an input.
std::string OriginFields(const ListOrigin& lists) {
  return CsvField(lists.kind) + "," + CsvField(lists.input.value_or(""));
}

}  // namespace

void CsvBenchReporter::Report(const BenchResult& result, std::ostream& out) const {
  const BenchParameters& p = result.parameters;
  const std::string context = ContextFields(result.context);
  out << "algorithm,run,count,length,depth,direction,seed,nanoseconds,milliseconds,peak_memory_bytes,kind,"
         "input,threads,sorts_per_sample,"
      << kContextColumns << "\n";
  for (const AlgorithmRuns& algorithm : result.algorithms) {
    for (size_t i = 0; i < algorithm.timings.size(); ++i) {
      // Runs are numbered from 1 in the output, but RunSeed takes the index from 0. The int{}
      // makes the direction print as a number even if its type is a character-sized integer.
      out << CsvField(algorithm.name) << "," << i + 1 << "," << result.count << ","
          << OptionalField(p.lists.length) << "," << p.depth << "," << int{WindowDirection(p.direction)} << ","
          << OptionalField(RunSeed(p, i)) << "," << algorithm.timings[i].nanoseconds << ","
          << algorithm.timings[i].milliseconds << "," << algorithm.peakBytes << "," << OriginFields(p.lists)
          << "," << algorithm.threads << "," << algorithm.sortsPerSample << "," << context << "\n";
    }
  }
}

void CsvSweepReporter::Report(const SweepResult& result, std::ostream& out) const {
  const SweepParameters& p = result.parameters;
  const std::string context = ContextFields(result.context);
  out << "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input,min_ns,max_ns,mad_ns,"
         "warmup,vary,threads,sorts_per_sample,"
      << kContextColumns << "\n";
  for (const SweepSeries& series : result.series) {
    for (const SweepPoint& point : series.points) {
      const Summary summary = Summarize(point.nanoseconds);
      // The casts cut the median, minimum and maximum to whole nanoseconds, whereas ns_per_string
      // is divided from the uncut median. A median of 1500.5 over 1000 strings is written as 1500
      // and about 1.5005.
      out << CsvField(series.name) << "," << point.count << "," << OptionalField(point.length) << ","
          << point.depth << "," << p.runs << "," << OptionalField(p.lists.seed) << ","
          << static_cast<int64_t>(summary.median) << "," << summary.median / point.count << ","
          << OriginFields(p.lists) << "," << static_cast<int64_t>(summary.minimum) << ","
          << static_cast<int64_t>(summary.maximum) << "," << summary.medianAbsoluteDeviation << ","
          << p.warmup << "," << SweepVariableName(p.variable) << "," << series.threads << ","
          << point.sortsPerSample << "," << context << "\n";
    }
  }
}

}  // namespace ombrelis
