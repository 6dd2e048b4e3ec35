// ombrelis-cli sweep: how the cost of each sort grows with the length of the list.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/AlgorithmOption.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "measure/Algorithms.h"
#include "measure/Plot.h"
#include "measure/Report.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "platform/AnsiCompare.h"
#include "platform/SysUtils.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli sweep [OPTION]...
Chronomètre chaque algorithme sur des listes aléatoires de N, N×F, N×F², …
chaînes, jusqu'à M, et écrit pour chaque algorithme et chaque nombre de chaînes
la médiane des essais, en CSV ; à chaque nombre, tous les algorithmes trient
les mêmes listes.

Options :
  --algorithm A[,B...]  algorithmes à mesurer (ombrelis par défaut), ci-dessous
  --from N              premier nombre de chaînes (1000 par défaut)
  --to M                plus grand nombre de chaînes (1000000 par défaut)
  --factor F            facteur entre deux nombres successifs, au moins 2
                        (2 par défaut)
  --length L            longueur de chaque chaîne (250 par défaut)
  --depth D             profondeur du tri (250 par défaut)
  --runs R              essais par nombre de chaînes (3 par défaut)
  --seed S              graine : l'essai k (à partir de 0) de chaque nombre
                        trie la liste de graine S + k (sans elle, S vient de
                        l'horloge)
  --csv FICHIER         écrit le CSV dans FICHIER plutôt que sur la sortie
                        standard
  --plot FICHIER        trace le temps par chaîne selon le nombre de chaînes,
                        en échelles logarithmiques, une courbe par algorithme,
                        en SVG ou PNG selon l'extension (avec gnuplot :
                        sudo apt-get install gnuplot-nox)
  --help                affiche cette aide et quitte

)"
                              "%ALGORITHMS%";

struct SweepSettings {
  std::vector<const SortAlgorithm*> algorithms;
  int32_t from = 1000;
  int32_t to = 1'000'000;
  int32_t factor = 2;
  int32_t length = 250;
  int32_t depth = 250;
  int32_t runs = 3;
  std::optional<int32_t> seed;
  std::optional<std::string> csvFile;
  std::optional<std::string> plotFile;
  bool help = false;
};

struct Median {
  int32_t count;
  double nanoseconds;
};

std::string Help() {
  std::string help = kHelp;
  const std::string marker = "%ALGORITHMS%";
  help.replace(help.find(marker), marker.size(), AlgorithmListHelp());
  return help;
}

SweepSettings ReadSettings(std::span<char* const> arguments) {
  SweepSettings s;
  const std::vector<std::string> operands = ParseOptions(
      arguments,
      {
          {"algorithm", 0, true, [&](std::string_view v) { s.algorithms = AlgorithmsNamed("algorithm", v); }},
          {"from", 0, true, [&](std::string_view v) { s.from = ParseInt32("from", v); }},
          {"to", 0, true, [&](std::string_view v) { s.to = ParseInt32("to", v); }},
          {"factor", 0, true, [&](std::string_view v) { s.factor = ParseInt32("factor", v); }},
          {"length", 0, true, [&](std::string_view v) { s.length = ParseInt32("length", v); }},
          {"depth", 0, true, [&](std::string_view v) { s.depth = ParseInt32("depth", v); }},
          {"runs", 0, true, [&](std::string_view v) { s.runs = ParseInt32("runs", v); }},
          {"seed", 0, true, [&](std::string_view v) { s.seed = ParseInt32("seed", v); }},
          {"csv", 0, true, [&](std::string_view v) { s.csvFile = std::string(v); }},
          {"plot", 0, true, [&](std::string_view v) { s.plotFile = std::string(v); }},
          {"help", 0, false, [&](std::string_view) { s.help = true; }},
      });
  if (!operands.empty()) throw UsageError("argument inattendu " + Quoted(operands.front()));
  if (s.algorithms.empty()) s.algorithms = {FindAlgorithm("ombrelis")};
  if (s.from < 1) throw UsageError("le premier nombre de chaînes doit être au moins 1 (--from)");
  if (s.to < s.from) throw UsageError("--to doit être au moins égal à --from");
  if (s.factor < 2) throw UsageError("le facteur doit être au moins 2 (--factor)");
  if (s.runs < 1) throw UsageError("il faut au moins un essai (--runs)");
  if (s.plotFile) CheckPlotFile(*s.plotFile);
  return s;
}

std::vector<int32_t> Counts(const SweepSettings& s) {
  std::vector<int32_t> counts;
  for (int64_t count = s.from; count <= s.to; count *= s.factor)
    counts.push_back(static_cast<int32_t>(count));
  return counts;
}

// Medians of each algorithm at each count, in the order of s.algorithms.
std::vector<std::vector<Median>> Measure(const SweepSettings& s, int64_t seed) {
  std::vector<std::vector<Median>> medians(s.algorithms.size());
  Progress progress;
  // One trial that is not counted, so that the first count does not pay for the process's first steps.
  progress.Show("échauffement ...");
  RunTrial({s.from, s.length, s.depth, 1, false}, s.algorithms, seed);
  for (const int32_t count : Counts(s)) {
    std::vector<std::vector<double>> times(s.algorithms.size());
    for (int32_t k = 0; k < s.runs; ++k) {
      progress.Show(std::to_string(count) + " chaînes, essai " + std::to_string(k + 1) + "/" +
                    std::to_string(s.runs) + " ...");
      const TrialSettings trial{count, s.length, s.depth, 1, false};
      const auto results = RunTrial(trial, s.algorithms, seed + k);
      for (size_t a = 0; a < results.size(); ++a)
        times[a].push_back(static_cast<double>(results[a].timing.nanoseconds));
    }
    for (size_t a = 0; a < times.size(); ++a) medians[a].push_back({count, Summarize(times[a]).median});
  }
  return medians;
}

void WriteCsv(std::ostream& out, const SweepSettings& s, int64_t seed,
              const std::vector<std::vector<Median>>& medians) {
  out << "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string\n";
  for (size_t a = 0; a < medians.size(); ++a) {
    for (const Median& m : medians[a]) {
      out << s.algorithms[a]->name << "," << m.count << "," << s.length << "," << s.depth << "," << s.runs
          << "," << seed << "," << static_cast<int64_t>(m.nanoseconds) << "," << m.nanoseconds / m.count
          << "\n";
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
  std::vector<Curve> curves;
  for (size_t a = 0; a < medians.size(); ++a) {
    Curve curve{CurveTitle(*s.algorithms[a]), {}};
    for (const Median& m : medians[a]) curve.points.emplace_back(m.count, m.nanoseconds / m.count);
    curves.push_back(std::move(curve));
  }
  const std::string title = "Temps de tri par chaîne : chaînes de " + std::to_string(s.length) +
                            " caractères, profondeur " + std::to_string(s.depth) + ", médiane de " +
                            std::to_string(s.runs) + " essai" + (s.runs > 1 ? "s" : "");
  DrawLogLogPlot({*s.plotFile, title, "Nombre de chaînes", "Temps par chaîne (ns)"}, curves);
}

}  // namespace

int RunSweepCommand(std::span<char* const> arguments) {
  const SweepSettings s = ReadSettings(arguments);
  if (s.help) {
    std::cout << Help();
    return 0;
  }
  KeepAllocatorMemoryBetweenTrials();
  EnsureRoomForTrials(Counts(s).back(), s.length);
  std::optional<OutputFile> csv;
  if (s.csvFile) csv.emplace(*s.csvFile);
  const int64_t seed = s.seed ? *s.seed : SeedFromClock();
  const auto medians = Measure(s, seed);
  if (csv) {
    WriteCsv(csv->Stream(), s, seed, medians);
    csv->Close();
  } else {
    WriteCsv(std::cout, s, seed, medians);
    std::cout.flush();
  }
  if (s.plotFile) Plot(s, medians);
  return 0;
}

}  // namespace ombrelis
