// ombrelis-cli bench: repeated, repeatable timings of the sorts on the window's random lists, with
// their spread, their throughput and a comparison between algorithms.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/SharedOptions.h"
#include "measure/Algorithms.h"
#include "measure/Report.h"
#include "measure/ResultLine.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "platform/Exceptions.h"
#include "platform/Version.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli bench [OPTION]...
Chronomètre des tris sur des listes aléatoires du générateur de la fenêtre.
Chaque essai crée une nouvelle liste, que chaque algorithme trie à son tour à
partir du même désordre ; seul le tri est chronométré. Pour chaque essai
s'affiche la ligne de résultat de la fenêtre (millisecondes comptées comme dans
la fenêtre), suivie de la mesure précise ; puis, pour chaque algorithme,
moyenne ± écart type, médiane, minimum … maximum, débits et mémoire maximale.
)";

constexpr const char* kExitStatusHelp =
    R"(Code de sortie : 0 en cas de succès, 1 si une vérification échoue ou la mémoire
manque, 2 si la ligne de commande est invalide ou la sortie standard impossible
à écrire.
)";

struct BenchSettings {
  MeasureSettings measure{10};
  int32_t count = 200;
  uint8_t direction = 1;
  bool check = false;
  int32_t warmup = 1;
  std::optional<std::string> jsonFile;
};

struct AlgorithmRecord {
  const SortAlgorithm* algorithm;
  std::vector<SortTiming> timings;
  uint64_t peakBytes = 0;
  bool peakOfSort = true;
};

std::vector<OptionSpec> Options(const AlgorithmTable& table, BenchSettings& s) {
  MeasureOptions shared =
      MeasureOptionsFor(table, s.measure, "essais mesurés (10 par défaut)",
                        "graine : l'essai k (échauffements compris, k à partir de 0) trie la liste de "
                        "graine S + k, la même à chaque appel (sans elle, S vient de l'horloge)",
                        "la même chose en CSV, une ligne par essai et par algorithme");
  return {
      std::move(shared.algorithm),
      CountOption(s.count),
      std::move(shared.length),
      std::move(shared.depth),
      DescendingOption(s.direction),
      std::move(shared.runs),
      IntegerOption("warmup", "W", "essais d'échauffement, non comptés (1 par défaut)", s.warmup),
      std::move(shared.seed),
      FlagOption("check", 0, "vérifie chaque sortie (ordre de l'algorithme et mêmes chaînes qu'en entrée)",
                 [&s] { s.check = true; }),
      FileOption("json", "enregistre chaque essai, les paramètres, la machine et la compilation en JSON",
                 s.jsonFile),
      std::move(shared.csv),
      std::move(shared.help),
  };
}

void CompleteSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                      BenchSettings& s) {
  CompleteMeasureSettings(table, operands, s.measure);
  if (s.warmup < 0) throw UsageError("le nombre d'essais d'échauffement ne peut pas être négatif");
}

TrialSettings Trial(const BenchSettings& s, uint64_t stackMargin) {
  return {s.count, s.measure.length, s.measure.depth, s.direction, s.check, stackMargin};
}

std::string DirectionText(uint8_t direction) { return direction == 1 ? "croissant" : "décroissant"; }

void PrintHeader(const BenchSettings& s, const TrialSettings& t, int64_t seed) {
  const int32_t runs = s.measure.runs;
  std::cout << runs << " essai" << (runs > 1 ? "s" : "") << " (+ " << s.warmup << " d'échauffement) de "
            << t.count << " chaînes de " << t.length << " caractères, profondeur " << t.depth << ", ordre "
            << DirectionText(t.direction) << ", graine " << seed << "\n";
}

void PrintRun(const AlgorithmRecord& record, int32_t run, int32_t runs, const TrialSettings& t) {
  const SortTiming& timing = record.timings.back();
  std::cout << record.algorithm->name << " essai " << run << "/" << runs << " : "
            << ResultLine(ResultFormat(record.algorithm->label), t.count, t.length, timing.milliseconds)
            << " ; mesure précise : " << FrenchMilliseconds(static_cast<double>(timing.nanoseconds)) << "\n";
}

std::vector<double> Nanoseconds(const AlgorithmRecord& record) {
  std::vector<double> values;
  for (const SortTiming& timing : record.timings) values.push_back(static_cast<double>(timing.nanoseconds));
  return values;
}

void PrintSummary(const AlgorithmRecord& record, const TrialSettings& t) {
  const Summary summary = Summarize(Nanoseconds(record));
  const double seconds = summary.median / 1e9;
  const double strings = static_cast<double>(t.count);
  const double bytes = strings * std::max(t.length, 0);
  std::cout << "\n"
            << record.algorithm->label << " (" << record.algorithm->name << "), " << record.timings.size()
            << (record.timings.size() > 1 ? " essais :\n" : " essai :\n") << "  moyenne     "
            << FrenchMilliseconds(summary.mean) << " ± " << FrenchMilliseconds(summary.standardDeviation)
            << " (écart type)\n"
            << "  médiane     " << FrenchMilliseconds(summary.median) << "\n"
            << "  min … max   " << FrenchMilliseconds(summary.minimum) << " … "
            << FrenchMilliseconds(summary.maximum) << "\n";
  if (seconds > 0) {
    std::cout << "  débit       " << FrenchNumber(strings / seconds, 0) << " chaînes/s ; "
              << FrenchNumber(bytes / seconds / 1e6, 1) << " Mo/s (médiane)\n";
  }
  std::cout << "  mémoire     " << FrenchMegabytes(static_cast<double>(record.peakBytes))
            << (record.peakOfSort ? " au plus pour le processus pendant les tris\n"
                                  : " au plus pour le processus depuis son démarrage\n");
}

void PrintComparison(const std::vector<AlgorithmRecord>& records) {
  if (records.size() < 2) return;
  const AlgorithmRecord& first = records.front();
  const double reference = Summarize(Nanoseconds(first)).median;
  std::cout << "\nComparaison des médianes :\n";
  for (size_t k = 1; k < records.size(); ++k) {
    const double other = Summarize(Nanoseconds(records[k])).median;
    const bool firstFaster = reference <= other;
    const double ratio = firstFaster ? other / reference : reference / other;
    const std::string& faster = (firstFaster ? first : records[k]).algorithm->name;
    const std::string& slower = (firstFaster ? records[k] : first).algorithm->name;
    std::cout << "  " << faster << " est " << FrenchNumber(ratio, 2) << " × plus rapide que " << slower
              << "\n";
  }
}

// The seed of the list that counted run i (from 0) sorted.
int64_t RunSeed(const BenchSettings& s, int64_t seed, size_t run) {
  return seed + s.warmup + static_cast<int64_t>(run);
}

nlohmann::ordered_json AlgorithmJson(const AlgorithmRecord& r, const BenchSettings& s, int64_t seed) {
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.timings.size(); ++i) {
    runs.push_back({{"run", i + 1},
                    {"nanoseconds", r.timings[i].nanoseconds},
                    {"milliseconds", r.timings[i].milliseconds},
                    {"seed", RunSeed(s, seed, i)}});
  }
  const Summary summary = Summarize(Nanoseconds(r));
  return {{"name", r.algorithm->name},   {"runs", std::move(runs)},
          {"mean_ns", summary.mean},     {"stddev_ns", summary.standardDeviation},
          {"median_ns", summary.median}, {"min_ns", summary.minimum},
          {"max_ns", summary.maximum},   {"peak_memory_bytes", r.peakBytes}};
}

void WriteJson(std::ostream& out, const BenchSettings& s, const TrialSettings& t, int64_t seed,
               const std::vector<AlgorithmRecord>& records) {
  const MachineDescription machine = DescribeMachine();
  nlohmann::ordered_json algorithms = nlohmann::ordered_json::array();
  for (const AlgorithmRecord& r : records) algorithms.push_back(AlgorithmJson(r, s, seed));
  const nlohmann::ordered_json report = {
      {"command", "bench"},
      {"version", kVersion},
      {"parameters",
       {{"count", t.count},
        {"length", t.length},
        {"depth", t.depth},
        {"direction", t.direction},
        {"runs", s.measure.runs},
        {"warmup", s.warmup},
        {"seed", seed},
        {"check", t.check}}},
      {"machine", {{"cpu", machine.cpu}, {"cores", machine.cores}}},
      {"compiler", machine.compiler},
      {"build_type", machine.buildType},
      {"algorithms", std::move(algorithms)},
  };
  // The processor's name is the system's text: bytes that are not UTF-8 are replaced, not refused.
  out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void WriteCsv(std::ostream& out, const BenchSettings& s, const TrialSettings& t, int64_t seed,
              const std::vector<AlgorithmRecord>& records) {
  const MachineDescription machine = DescribeMachine();
  out << "algorithm,run,count,length,depth,direction,seed,nanoseconds,milliseconds,peak_memory_bytes,cpu,"
         "cores,compiler,build_type\n";
  for (const AlgorithmRecord& r : records) {
    for (size_t i = 0; i < r.timings.size(); ++i) {
      out << CsvField(r.algorithm->name) << "," << i + 1 << "," << t.count << "," << t.length << ","
          << t.depth << "," << int{t.direction} << "," << RunSeed(s, seed, i) << ","
          << r.timings[i].nanoseconds << "," << r.timings[i].milliseconds << "," << r.peakBytes << ","
          << CsvField(machine.cpu) << "," << machine.cores << "," << CsvField(machine.compiler) << ","
          << CsvField(machine.buildType) << "\n";
    }
  }
}

// Runs the warm-ups and the counted runs, printing each counted run's line; a failed check ends it.
std::vector<AlgorithmRecord> Measure(const BenchSettings& s, const TrialSettings& t, int64_t seed) {
  const std::vector<const SortAlgorithm*>& algorithms = s.measure.algorithms;
  const int32_t runs = s.measure.runs;
  std::vector<AlgorithmRecord> records;
  for (const SortAlgorithm* algorithm : algorithms) records.push_back({algorithm, {}});
  Progress progress;
  for (int32_t k = 0; k < s.warmup + runs; ++k) {
    const bool counted = k >= s.warmup;
    progress.Show(counted
                      ? "essai " + std::to_string(k - s.warmup + 1) + "/" + std::to_string(runs) + " ..."
                      : "échauffement " + std::to_string(k + 1) + "/" + std::to_string(s.warmup) + " ...");
    const std::vector<TrialResult> results = RunTrial(t, algorithms, seed + k);
    progress.Clear();
    for (size_t a = 0; a < results.size(); ++a) {
      if (results[a].fault) {
        throw Exception("vérification échouée pour " + algorithms[a]->name +
                        (counted ? ", essai " : ", échauffement ") +
                        std::to_string(counted ? k - s.warmup + 1 : k + 1) + " : " + *results[a].fault);
      }
      if (!counted) continue;
      AlgorithmRecord& record = records[a];
      record.timings.push_back(results[a].timing);
      record.peakBytes = std::max(record.peakBytes, results[a].peakBytes);
      record.peakOfSort = record.peakOfSort && results[a].peakOfSort;
      PrintRun(record, k - s.warmup + 1, runs, t);
    }
    std::cout.flush();
  }
  return records;
}

}  // namespace

int RunBenchCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  BenchSettings s;
  const std::vector<OptionSpec> options = Options(configuration.algorithms, s);
  CompleteSettings(configuration.algorithms, ParseOptions(arguments, options), s);
  if (s.measure.help) {
    std::cout << HelpText(kHelpHead, options, {AlgorithmListHelp(configuration.algorithms), kExitStatusHelp});
    return 0;
  }
  const TrialSettings t = Trial(s, configuration.stackMargin);
  KeepAllocatorMemoryBetweenTrials();
  EnsureRoomForTrials(t.count, t.length);
  std::optional<OutputFile> json, csv;
  if (s.jsonFile) json.emplace(*s.jsonFile);
  if (s.measure.csvFile) csv.emplace(*s.measure.csvFile);
  const int64_t seed = s.measure.seed ? *s.measure.seed : SeedFromClock();
  PrintHeader(s, t, seed);
  const std::vector<AlgorithmRecord> records = Measure(s, t, seed);
  for (const AlgorithmRecord& record : records) PrintSummary(record, t);
  PrintComparison(records);
  if (t.check)
    std::cout << "\nVérification : toutes les sorties sont dans l'ordre de leur algorithme et contiennent "
                 "les chaînes de l'entrée.\n";
  if (json) {
    WriteJson(json->Stream(), s, t, seed, records);
    json->Close();
  }
  if (csv) {
    WriteCsv(csv->Stream(), s, t, seed, records);
    csv->Close();
  }
  return 0;
}

}  // namespace ombrelis
