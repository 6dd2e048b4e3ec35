/*
 * Writes bench and sweep results as French Markdown. A bench gets one table comparing its
 * algorithms, then any noise warnings, the sorts per sample and the statistical method; a sweep
 * gets a section and table per series. Both finish with the conditions of the measurement, for
 * which they first collect the thread count of each algorithm or series.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "measure/Reporters.h"

namespace ombrelis {

namespace {

// How the statistics are made, for the reader of a report.
constexpr const char* kStatisticsMethod =
    "valeurs aberrantes : score z modifié |0,6745 (x − médiane) / MAD| au-delà de 3,5 ; incertitude d'un "
    "rapport de médianes : un écart type, propagé depuis celles des deux médianes (1,2533 × 1,4826 × "
    "MAD / √n chacune)";

const AlgorithmRuns& Fastest(const std::vector<AlgorithmRuns>& algorithms) {
  // The list must not be empty, since the result of min_element is dereferenced. On equal medians
  // the first algorithm wins.
  return *std::min_element(algorithms.begin(), algorithms.end(),
                           [](const AlgorithmRuns& a, const AlgorithmRuns& b) {
                             return Median(Nanoseconds(a)) < Median(Nanoseconds(b));
                           });
}

void WriteTable(std::ostream& out, const std::vector<AlgorithmRuns>& algorithms) {
  out << "| algorithme | moyenne ± σ | médiane | min … max | valeurs aberrantes | médiane / la plus rapide "
         "|\n"
      << "|---|---:|---:|---:|---:|---:|\n";
  // Must stay a reference into the same vector: the last column recognises the fastest row by its
  // address, and a copy would never match.
  const AlgorithmRuns& fastest = Fastest(algorithms);
  for (const AlgorithmRuns& a : algorithms) {
    const Summary summary = Summarize(Nanoseconds(a));
    // One format is chosen per row, so that its mean, deviation, median and extremes can be read
    // against each other.
    const DurationFormat format = SeriesFormat(summary);
    out << "| `" << a.name << "` | " << FrenchDuration(summary.mean, format) << " ± "
        << FrenchDuration(summary.standardDeviation, format) << " | "
        << FrenchDuration(summary.median, format) << " | " << FrenchDuration(summary.minimum, format) << " … "
        << FrenchDuration(summary.maximum, format) << " | " << summary.outliers << " sur " << summary.count
        << " | "
        << (&a == &fastest ? std::string("1")
                           : RatioText(RatioOfMedians(Nanoseconds(a), Nanoseconds(fastest))))
        << " |\n";
  }
}

void WriteWarnings(std::ostream& out, const std::vector<AlgorithmRuns>& algorithms) {
  bool warned = false;
  for (const AlgorithmRuns& a : algorithms) {
    if (const auto warning = NoiseWarning(Summarize(Nanoseconds(a)))) {
      // Only the first warning is preceded by an empty line, which separates the quoted block from
      // the table above.
      out << (warned ? "" : "\n") << "> `" << a.name << "` : " << *warning << "\n";
      warned = true;
    }
  }
}

// For lists sorted several times per run: how many times, since a run's time is one sort's.
void WriteSortsPerSample(std::ostream& out, const std::vector<AlgorithmRuns>& algorithms) {
  // Nothing is written when no algorithm sorted more than once per run; as soon as one did, the
  // sentence lists them all, including those with 1.
  if (std::none_of(algorithms.begin(), algorithms.end(),
                   [](const AlgorithmRuns& a) { return a.sortsPerSample > 1; }))
    return;
  out << "\nTris de copies fraîches chronométrés ensemble à chaque essai (les temps sont ceux d'un tri) :";
  for (size_t k = 0; k < algorithms.size(); ++k)
    out << (k ? "," : "") << " `" << algorithms[k].name << "` " << algorithms[k].sortsPerSample;
  out << ".\n";
}

std::string LoadText(const std::optional<LoadAverage>& load) {
  // Said in words, so that an unpublished load is not mistaken for a load of zero.
  if (!load) return "inconnue";
  return FrenchNumber(load->oneMinute, 2) + " " + FrenchNumber(load->fiveMinutes, 2) + " " +
         FrenchNumber(load->fifteenMinutes, 2);
}

// The threads each algorithm was given, by its name.
using ThreadCounts = std::vector<std::pair<std::string, unsigned>>;

// Threads come as name and count pairs because a bench holds them in its algorithms and a sweep in
// its series; this way both share the section.
void WriteContext(std::ostream& out, const RunContext& context, const ThreadCounts& threads) {
  const MachineDescription& machine = context.machine;
  const BuildDescription& build = context.build;
  out << "## Conditions\n\n"
      << "- Processeurs : " << machine.cores << " autorisés pour le processus sur "
      << machine.processorsPresent << " présents\n- Fils d'exécution donnés à chaque algorithme :";
  for (size_t k = 0; k < threads.size(); ++k)
    out << (k ? "," : "") << " `" << threads[k].first << "` " << threads[k].second;
  out << "\n- Début : " << context.started << " ; fin : " << context.finished
      << "\n- Charge moyenne du système (1, 5 et 15 minutes) : avant " << LoadText(context.loadBefore)
      << " ; après " << LoadText(context.loadAfter) << "\n- Système : " << machine.kernel
      << "\n- Processeur : " << machine.cpu
      << "\n- Mémoire : " << FrenchNumber(static_cast<double>(machine.memoryBytes) / 1e9, 1) << " Go"
      << "\n- Pages énormes transparentes : " << machine.transparentHugePages
      << "\n- Compilateur : " << build.compiler << " ; options : `" << build.compilerFlags
      << "` ; compilation " << build.buildType << "\n- Version d'ombrelis-cli : " << build.version << "\n";
}

}  // namespace

void MarkdownBenchReporter::Report(const BenchResult& result, std::ostream& out) const {
  out << "# " << title_ << "\n\n" << result.description << "\n\n";
  // The guard is needed because WriteTable looks for a fastest algorithm, which an empty result
  // does not have. The calls after it only loop, and so accept an empty list.
  if (!result.algorithms.empty()) WriteTable(out, result.algorithms);
  WriteWarnings(out, result.algorithms);
  WriteSortsPerSample(out, result.algorithms);
  out << "\nMéthode : " << kStatisticsMethod << ".\n\n";
  ThreadCounts threads;
  for (const AlgorithmRuns& a : result.algorithms) threads.emplace_back(a.name, a.threads);
  WriteContext(out, result.context, threads);
}

void MarkdownSweepReporter::Report(const SweepResult& result, std::ostream& out) const {
  const SweepVariable variable = result.parameters.variable;
  out << "# " << title_ << "\n\n" << result.description << "\n";
  ThreadCounts threads;
  for (const SweepSeries& series : result.series) {
    out << "\n## `" << series.name << "`\n\n| " << SweepVariableName(variable)
        << " | médiane | min … max | MAD | par chaîne (médiane) | tris par essai |\n"
        << "|---:|---:|---:|---:|---:|---:|\n";
    for (const SweepPoint& point : series.points) {
      const Summary summary = Summarize(point.nanoseconds);
      // The format is fitted to the median and its MAD, then used for the minimum and maximum too,
      // so the row keeps one scale.
      const DurationFormat format = DurationFormatFor(summary.median, summary.medianAbsoluteDeviation);
      const double perString = summary.median / point.count;
      out << "| " << point.Value(variable) << " | " << FrenchDuration(summary.median, format) << " | "
          << FrenchDuration(summary.minimum, format) << " … " << FrenchDuration(summary.maximum, format)
          << " | " << FrenchDuration(summary.medianAbsoluteDeviation, format) << " | "
          << FrenchDuration(perString, DurationFormatFor(perString, std::nullopt)) << " | "
          << point.sortsPerSample << " |\n";
    }
    // Gathered during the loop because the conditions are written once, after the last series.
    threads.emplace_back(series.name, series.threads);
  }
  // Ends the last table; without an empty line, what follows could be read as part of it.
  out << "\n";
  WriteContext(out, result.context, threads);
}

}  // namespace ombrelis
