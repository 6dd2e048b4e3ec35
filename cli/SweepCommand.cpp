// ombrelis-cli sweep: how the cost of each sort grows with the length of the list.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/SharedOptions.h"
#include "measure/Plot.h"
#include "measure/Report.h"
#include "measure/Reporters.h"
#include "measure/Results.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "sort/Algorithms.h"
#include "strings/AnsiCompare.h"
#include "strings/SysUtils.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli sweep [OPTION]...
Chronomètre chaque algorithme sur des listes de N, N×F, N×F², … chaînes,
jusqu'à M, et écrit pour chaque algorithme et chaque nombre de chaînes la
médiane des essais, en CSV ; à chaque nombre, tous les algorithmes trient les
mêmes listes : aléatoires, d'un type au choix (--kind), ou les N premières
lignes d'un fichier (--input). Le fichier de --csv et celui de --plot, et
gnuplot, sont vérifiés avant le premier essai.
)";

struct SweepSettings {
  MeasureSettings measure{3};
  int32_t from = 1000;
  int32_t to = 1'000'000;
  int32_t factor = 2;
  std::optional<std::string> plotFile;
  std::optional<std::string> referenceName;
  const SortAlgorithm* reference = nullptr;
};

std::vector<OptionSpec> Options(const AlgorithmTable& table, SweepSettings& s) {
  MeasureOptions shared =
      MeasureOptionsFor(table, s.measure,
                        "mesure les N premières chaînes du fichier, une par ligne, lues comme sort les "
                        "lit, pour chaque nombre N jusqu'à M ou jusqu'à toutes celles du fichier",
                        "essais par nombre de chaînes (3 par défaut)",
                        "graine : l'essai k (à partir de 0) de chaque nombre trie la liste de graine "
                        "S + k (sans elle, S vient de l'horloge)",
                        "écrit le CSV dans FICHIER plutôt que sur la sortie standard");
  return {
      std::move(shared.algorithm),
      std::move(shared.kind),
      std::move(shared.input),
      std::move(shared.zeroTerminated),
      IntegerOption("from", "N", "premier nombre de chaînes (1000 par défaut)", s.from),
      IntegerOption("to", "M", "plus grand nombre de chaînes (1000000 par défaut)", s.to),
      IntegerOption("factor", "F", "facteur entre deux nombres successifs, au moins 2\n(2 par défaut)",
                    s.factor),
      std::move(shared.length),
      std::move(shared.depth),
      std::move(shared.runs),
      std::move(shared.seed),
      std::move(shared.csv),
      FileOption("plot",
                 "trace le temps par chaîne selon le nombre de chaînes, en échelles "
                 "logarithmiques, une courbe par algorithme, en SVG ou PNG selon l'extension "
                 "(avec gnuplot :\nsudo apt-get install gnuplot-nox)",
                 s.plotFile),
      {"reference", 0, "A",
       "avec --plot, ajoute sous la première courbe le rapport du temps de chaque algorithme à celui "
       "de l'algorithme A, qui doit être parmi ceux de --algorithm",
       [&s](std::string_view v) { s.referenceName = std::string(v); }},
      std::move(shared.help),
      std::move(shared.version),
  };
}

void CompleteSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                      SweepSettings& s) {
  CompleteMeasureSettings(table, operands, s.measure);
  if (s.from < 1) throw UsageError("le premier nombre de chaînes doit être au moins 1 (--from)");
  if (s.to < s.from) throw UsageError("--to doit être au moins égal à --from");
  if (s.factor < 2) throw UsageError("le facteur doit être au moins 2 (--factor)");
  if (s.plotFile) CheckPlotFile(*s.plotFile);
  if (s.referenceName) {
    if (!s.plotFile) throw UsageError("--reference ne sert qu'avec --plot");
    const auto& algorithms = s.measure.algorithms;
    const auto found = std::find_if(algorithms.begin(), algorithms.end(),
                                    [&](const SortAlgorithm* a) { return a->name == *s.referenceName; });
    if (found == algorithms.end())
      throw UsageError("l'algorithme de référence " + Quoted(*s.referenceName) +
                       " doit être dans --algorithm");
    s.reference = *found;
  }
}

// N, N×F, … up to M, and for a file up to the strings it has, which make the last count when M is
// beyond them.
std::vector<int32_t> Counts(const SweepSettings& s, const ListSource& source) {
  const int32_t most = s.measure.inputFile ? std::min(s.to, source.FileCount()) : s.to;
  if (s.from > most)
    throw Exception("le fichier " + Quoted(*s.measure.inputFile) + " n'a que " + std::to_string(most) +
                    " chaînes, moins que --from");
  std::vector<int32_t> counts;
  for (int64_t count = s.from; count <= most; count *= s.factor)
    counts.push_back(static_cast<int32_t>(count));
  if (s.measure.inputFile && most == source.FileCount() && counts.back() < most) counts.push_back(most);
  return counts;
}

// Medians of each algorithm at each count, in the order of the settings' algorithms.
SweepResult Measure(const SweepSettings& s, const ListSource& source, const std::vector<int32_t>& counts,
                    int64_t seed, uint64_t stackMargin) {
  const MeasureSettings& m = s.measure;
  SweepResult result{ListOriginOf(m, seed), m.depth, m.runs, {}};
  for (const SortAlgorithm* algorithm : m.algorithms) result.series.push_back({algorithm->name, {}});
  const TrialSettings trial{m.depth, Direction::Ascending, false, stackMargin};
  Progress progress;
  // One trial that is not counted, so that the first count does not pay for the process's first steps.
  progress.Show("échauffement ...");
  RunTrial(trial, m.algorithms, source.ListFor(counts.front(), seed));
  for (const int32_t count : counts) {
    std::vector<std::vector<double>> times(m.algorithms.size());
    for (int32_t k = 0; k < m.runs; ++k) {
      progress.Show(std::to_string(count) + " chaînes, essai " + std::to_string(k + 1) + "/" +
                    std::to_string(m.runs) + " ...");
      const auto results = RunTrial(trial, m.algorithms, source.ListFor(count, seed + k));
      for (size_t a = 0; a < results.size(); ++a)
        times[a].push_back(static_cast<double>(results[a].timing.nanoseconds));
    }
    for (size_t a = 0; a < times.size(); ++a) result.series[a].medians.push_back({count, Median(times[a])});
  }
  return result;
}

// The collation behind an algorithm that uses one, so that the plot says which.
std::string CurveTitle(const SortAlgorithm& algorithm) {
  if (algorithm.ordering != Ordering::Collation) return algorithm.name;
  const std::string locale = UserCollationLocale();
  return algorithm.name + " (collation " + (locale.empty() ? "C" : locale) + ")";
}

Panel TimePanel(const SweepSettings& s, const SweepResult& result) {
  Panel panel{"Temps par chaîne (ns)", {}};
  for (size_t a = 0; a < result.series.size(); ++a) {
    Curve curve{CurveTitle(*s.measure.algorithms[a]), {}};
    for (const CountMedian& median : result.series[a].medians)
      curve.points.emplace_back(median.count, median.nanoseconds / median.count);
    panel.curves.push_back(std::move(curve));
  }
  return panel;
}

Panel RatioPanel(const SweepSettings& s, const SweepResult& result) {
  const auto& algorithms = s.measure.algorithms;
  const size_t reference =
      static_cast<size_t>(std::find(algorithms.begin(), algorithms.end(), s.reference) - algorithms.begin());
  Panel panel{"Temps / temps de " + s.reference->name, {}};
  for (size_t a = 0; a < result.series.size(); ++a) {
    Curve curve{CurveTitle(*algorithms[a]), {}};
    const std::vector<CountMedian>& medians = result.series[a].medians;
    for (size_t i = 0; i < medians.size(); ++i) {
      const double base = result.series[reference].medians[i].nanoseconds;
      if (base > 0 && medians[i].nanoseconds > 0)
        curve.points.emplace_back(medians[i].count, medians[i].nanoseconds / base);
    }
    panel.curves.push_back(std::move(curve));
  }
  return panel;
}

void Plot(PlotFile& plot, const SweepSettings& s, const SweepResult& result) {
  const MeasureSettings& m = s.measure;
  const std::string title = "Temps de tri par chaîne : chaînes " + ListDescription(m) + ", profondeur " +
                            std::to_string(m.depth) + ", médiane de " + std::to_string(m.runs) + " essai" +
                            (m.runs > 1 ? "s" : "");
  PlotSpec spec{title, "Nombre de chaînes", {TimePanel(s, result)}};
  if (s.reference) spec.panels.push_back(RatioPanel(s, result));
  plot.Draw(spec);
}

}  // namespace

int RunSweepCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  SweepSettings s;
  const std::vector<OptionSpec> options = Options(configuration.algorithms, s);
  CompleteSettings(configuration.algorithms, ParseOptions(arguments, options), s);
  if (s.measure.help) {
    std::cout << HelpText(kHelpHead, options,
                          {AlgorithmListHelp(configuration.algorithms), DataKindListHelp()});
    return 0;
  }
  if (s.measure.version) return PrintVersion();
  std::vector<ReportFile> files;
  if (s.measure.csvFile) files.push_back({"--csv", *s.measure.csvFile});
  if (s.plotFile) files.push_back({"--plot", *s.plotFile});
  RefuseSharedReportFiles(s.measure, files);
  KeepAllocatorMemoryBetweenTrials();
  // One string beyond M tells whether the file ends at M, which then makes the last count.
  const ListSource source = MakeListSource(s.measure, int64_t{s.to} + 1);
  const std::vector<int32_t> counts = Counts(s, source);
  source.EnsureRoomForTrials(counts.back());
  // Every output is made ready before the first trial, so that none is found wanting at the end.
  std::optional<OutputFile> csv;
  if (s.measure.csvFile) csv.emplace(*s.measure.csvFile);
  std::optional<PlotFile> plot;
  if (s.plotFile) plot.emplace(*s.plotFile);
  const int64_t seed = s.measure.seed ? *s.measure.seed : SeedFromClock();
  const SweepResult result = Measure(s, source, counts, seed, configuration.stackMargin);
  const CsvSweepReporter reporter;
  if (csv) {
    reporter.Report(result, csv->Stream());
    csv->Close();
  } else {
    reporter.Report(result, std::cout);
    std::cout.flush();
  }
  if (plot) Plot(*plot, s, result);
  return 0;
}

}  // namespace ombrelis
