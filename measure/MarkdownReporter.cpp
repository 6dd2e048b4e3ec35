#include <algorithm>

#include "measure/Reporters.h"

namespace ombrelis {

namespace {

// How the statistics are made, for the reader of a report.
constexpr const char* kStatisticsMethod =
    "valeurs aberrantes : score z modifié |0,6745 (x − médiane) / MAD| au-delà de 3,5 ; incertitude d'un "
    "rapport de médianes : un écart type, propagé depuis celles des deux médianes (1,2533 × 1,4826 × "
    "MAD / √n chacune)";

const AlgorithmRuns& Fastest(const std::vector<AlgorithmRuns>& algorithms) {
  return *std::min_element(algorithms.begin(), algorithms.end(),
                           [](const AlgorithmRuns& a, const AlgorithmRuns& b) {
                             return Median(Nanoseconds(a)) < Median(Nanoseconds(b));
                           });
}

void WriteTable(std::ostream& out, const std::vector<AlgorithmRuns>& algorithms) {
  out << "| algorithme | moyenne ± σ | médiane | min … max | valeurs aberrantes | médiane / la plus rapide "
         "|\n"
      << "|---|---:|---:|---:|---:|---:|\n";
  const AlgorithmRuns& fastest = Fastest(algorithms);
  for (const AlgorithmRuns& a : algorithms) {
    const Summary summary = Summarize(Nanoseconds(a));
    out << "| `" << a.name << "` | " << FrenchMilliseconds(summary.mean) << " ± "
        << FrenchMilliseconds(summary.standardDeviation) << " | " << FrenchMilliseconds(summary.median)
        << " | " << FrenchMilliseconds(summary.minimum) << " … " << FrenchMilliseconds(summary.maximum)
        << " | " << summary.outliers << " sur " << summary.count << " | "
        << (&a == &fastest ? std::string("1")
                           : RatioText(RatioOfMedians(Nanoseconds(a), Nanoseconds(fastest))))
        << " |\n";
  }
}

void WriteWarnings(std::ostream& out, const std::vector<AlgorithmRuns>& algorithms) {
  bool warned = false;
  for (const AlgorithmRuns& a : algorithms) {
    if (const auto warning = NoiseWarning(Summarize(Nanoseconds(a)))) {
      out << (warned ? "" : "\n") << "> `" << a.name << "` : " << *warning << "\n";
      warned = true;
    }
  }
}

void WriteContext(std::ostream& out, const RunContext& context) {
  const MachineDescription& machine = context.machine;
  out << "Machine : " << machine.cpu << ", " << machine.cores << " processeurs ; " << machine.compiler
      << " ; compilation " << machine.buildType << ".\n";
}

}  // namespace

void MarkdownBenchReporter::Report(const BenchResult& result, std::ostream& out) const {
  out << "# " << title_ << "\n\n" << result.description << "\n\n";
  if (!result.algorithms.empty()) WriteTable(out, result.algorithms);
  WriteWarnings(out, result.algorithms);
  out << "\nMéthode : " << kStatisticsMethod << ".\n\n";
  WriteContext(out, result.context);
}

}  // namespace ombrelis
