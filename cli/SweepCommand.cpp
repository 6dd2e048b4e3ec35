// ombrelis-cli sweep: how the cost of each sort grows with the length of the list.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/SharedOptions.h"
#include "measure/Algorithms.h"
#include "measure/Plot.h"
#include "measure/Report.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "platform/AnsiCompare.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli sweep [OPTION]...
Chronomètre chaque algorithme sur des listes aléatoires de N, N×F, N×F², …
chaînes, jusqu'à M, et écrit pour chaque algorithme et chaque nombre de chaînes
la médiane des essais, en CSV ; à chaque nombre, tous les algorithmes trient
les mêmes listes.
)";

struct SweepSettings {
  MeasureSettings measure{3};
  int32_t from = 1000;
  int32_t to = 1'000'000;
  int32_t factor = 2;
  std::optional<std::string> plotFile;
};

struct Median {
  int32_t count;
  double nanoseconds;
};

std::vector<OptionSpec> Options(const AlgorithmTable& table, SweepSettings& s) {
  MeasureOptions shared =
      MeasureOptionsFor(table, s.measure, "essais par nombre de chaînes (3 par défaut)",
                        "graine : l'essai k (à partir de 0) de chaque nombre trie la liste de graine "
                        "S + k (sans elle, S vient de l'horloge)",
                        "écrit le CSV dans FICHIER plutôt que sur la sortie standard");
  return {
      std::move(shared.algorithm),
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
      std::move(shared.help),
  };
}

void CompleteSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                      SweepSettings& s) {
  CompleteMeasureSettings(table, operands, s.measure);
  if (s.from < 1) throw UsageError("le premier nombre de chaînes doit être au moins 1 (--from)");
  if (s.to < s.from) throw UsageError("--to doit être au moins égal à --from");
  if (s.factor < 2) throw UsageError("le facteur doit être au moins 2 (--factor)");
  if (s.plotFile) CheckPlotFile(*s.plotFile);
}

std::vector<int32_t> Counts(const SweepSettings& s) {
  std::vector<int32_t> counts;
  for (int64_t count = s.from; count <= s.to; count *= s.factor)
    counts.push_back(static_cast<int32_t>(count));
  return counts;
}

// Medians of each algorithm at each count, in the order of the settings' algorithms.
std::vector<std::vector<Median>> Measure(const SweepSettings& s, int64_t seed, uint64_t stackMargin) {
  const MeasureSettings& m = s.measure;
  std::vector<std::vector<Median>> medians(m.algorithms.size());
  const auto trial = [&](int32_t count) {
    return TrialSettings{count, m.length, m.depth, 1, false, stackMargin};
  };
  Progress progress;
  // One trial that is not counted, so that the first count does not pay for the process's first steps.
  progress.Show("échauffement ...");
  RunTrial(trial(s.from), m.algorithms, seed);
  for (const int32_t count : Counts(s)) {
    std::vector<std::vector<double>> times(m.algorithms.size());
    for (int32_t k = 0; k < m.runs; ++k) {
      progress.Show(std::to_string(count) + " chaînes, essai " + std::to_string(k + 1) + "/" +
                    std::to_string(m.runs) + " ...");
      const auto results = RunTrial(trial(count), m.algorithms, seed + k);
      for (size_t a = 0; a < results.size(); ++a)
        times[a].push_back(static_cast<double>(results[a].timing.nanoseconds));
    }
    for (size_t a = 0; a < times.size(); ++a) medians[a].push_back({count, Summarize(times[a]).median});
  }
  return medians;
}

void WriteCsv(std::ostream& out, const MeasureSettings& m, int64_t seed,
              const std::vector<std::vector<Median>>& medians) {
  out << "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string\n";
  for (size_t a = 0; a < medians.size(); ++a) {
    for (const Median& median : medians[a]) {
      out << m.algorithms[a]->name << "," << median.count << "," << m.length << "," << m.depth << ","
          << m.runs << "," << seed << "," << static_cast<int64_t>(median.nanoseconds) << ","
          << median.nanoseconds / median.count << "\n";
    }
  }
}

// The collation behind an algorithm that uses one, so that the plot says which.
std::string CurveTitle(const SortAlgorithm& algorithm) {
  if (algorithm.order != SortOrder::Collation) return algorithm.name;
  const std::string locale = UserCollationLocale();
  return algorithm.name + " (collation " + (locale.empty() ? "C" : locale) + ")";
}

void Plot(const SweepSettings& s, const std::vector<std::vector<Median>>& medians) {
  const MeasureSettings& m = s.measure;
  std::vector<Curve> curves;
  for (size_t a = 0; a < medians.size(); ++a) {
    Curve curve{CurveTitle(*m.algorithms[a]), {}};
    for (const Median& median : medians[a])
      curve.points.emplace_back(median.count, median.nanoseconds / median.count);
    curves.push_back(std::move(curve));
  }
  const std::string title = "Temps de tri par chaîne : chaînes de " + std::to_string(m.length) +
                            " caractères, profondeur " + std::to_string(m.depth) + ", médiane de " +
                            std::to_string(m.runs) + " essai" + (m.runs > 1 ? "s" : "");
  DrawLogLogPlot({*s.plotFile, title, "Nombre de chaînes", "Temps par chaîne (ns)"}, curves);
}

}  // namespace

int RunSweepCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  SweepSettings s;
  const std::vector<OptionSpec> options = Options(configuration.algorithms, s);
  CompleteSettings(configuration.algorithms, ParseOptions(arguments, options), s);
  if (s.measure.help) {
    std::cout << HelpText(kHelpHead, options, {AlgorithmListHelp(configuration.algorithms)});
    return 0;
  }
  KeepAllocatorMemoryBetweenTrials();
  EnsureRoomForTrials(Counts(s).back(), s.measure.length);
  std::optional<OutputFile> csv;
  if (s.measure.csvFile) csv.emplace(*s.measure.csvFile);
  const int64_t seed = s.measure.seed ? *s.measure.seed : SeedFromClock();
  const auto medians = Measure(s, seed, configuration.stackMargin);
  if (csv) {
    WriteCsv(csv->Stream(), s.measure, seed, medians);
    csv->Close();
  } else {
    WriteCsv(std::cout, s.measure, seed, medians);
    std::cout.flush();
  }
  if (s.plotFile) Plot(s, medians);
  return 0;
}

}  // namespace ombrelis
