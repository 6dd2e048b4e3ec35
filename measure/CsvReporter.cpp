#include <string>

#include "measure/Reporters.h"

namespace ombrelis {

namespace {

// An optional number as a field: empty when there is none.
template <typename Number>
std::string OptionalField(const std::optional<Number>& value) {
  return value ? std::to_string(*value) : "";
}

std::string ContextFields(const RunContext& context) {
  const MachineDescription& machine = context.machine;
  return CsvField(machine.cpu) + "," + std::to_string(machine.cores) + "," + CsvField(machine.compiler) +
         "," + CsvField(machine.buildType);
}

std::string OriginFields(const ListOrigin& lists) {
  return CsvField(lists.kind) + "," + CsvField(lists.input.value_or(""));
}

}  // namespace

void CsvBenchReporter::Report(const BenchResult& result, std::ostream& out) const {
  const BenchParameters& p = result.parameters;
  const std::string context = ContextFields(result.context);
  out << "algorithm,run,count,length,depth,direction,seed,nanoseconds,milliseconds,peak_memory_bytes,cpu,"
         "cores,compiler,build_type,kind,input\n";
  for (const AlgorithmRuns& algorithm : result.algorithms) {
    for (size_t i = 0; i < algorithm.timings.size(); ++i) {
      out << CsvField(algorithm.name) << "," << i + 1 << "," << result.count << ","
          << OptionalField(p.lists.length) << "," << p.depth << "," << int{WindowDirection(p.direction)}
          << "," << OptionalField(RunSeed(p, i)) << "," << algorithm.timings[i].nanoseconds << ","
          << algorithm.timings[i].milliseconds << "," << algorithm.peakBytes << "," << context << ","
          << OriginFields(p.lists) << "\n";
    }
  }
}

void CsvSweepReporter::Report(const SweepResult& result, std::ostream& out) const {
  out << "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input\n";
  for (const MedianSeries& series : result.series) {
    for (const CountMedian& median : series.medians) {
      out << CsvField(series.name) << "," << median.count << "," << OptionalField(result.lists.length) << ","
          << result.depth << "," << result.runs << "," << OptionalField(result.lists.seed) << ","
          << static_cast<int64_t>(median.nanoseconds) << "," << median.nanoseconds / median.count << ","
          << OriginFields(result.lists) << "\n";
    }
  }
}

}  // namespace ombrelis
