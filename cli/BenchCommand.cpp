// ombrelis-cli bench: repeated, repeatable timings of the sorts on the window's random lists, with
// their spread, their throughput and a comparison between algorithms.
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/AlgorithmOption.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "measure/Algorithms.h"
#include "measure/Report.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/Version.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli bench [OPTION]...
Chronomètre des tris sur des listes aléatoires du générateur de la fenêtre.
Chaque essai crée une nouvelle liste, que chaque algorithme trie à son tour à
partir du même désordre ; seul le tri est chronométré. Pour chaque essai
s'affiche la ligne de résultat de la fenêtre (millisecondes comptées comme dans
la fenêtre), suivie de la mesure précise ; puis, pour chaque algorithme,
moyenne ± écart type, médiane, minimum … maximum, débits et mémoire maximale.

Options :
  --algorithm A[,B...]  algorithmes à mesurer (ombrelis par défaut), ci-dessous
  --count N             nombre de chaînes (200 par défaut)
  --length L            longueur de chaque chaîne (250 par défaut)
  --depth D             profondeur du tri (250 par défaut)
  --descending          ordre décroissant
  --runs R              essais mesurés (10 par défaut)
  --warmup W            essais d'échauffement, non comptés (1 par défaut)
  --seed S              graine : l'essai k (échauffements compris, k à partir
                        de 0) trie la liste de graine S + k, la même à chaque
                        appel (sans elle, S vient de l'horloge)
  --check               vérifie chaque sortie (ordre de l'algorithme et mêmes
                        chaînes qu'en entrée)
  --json FICHIER        enregistre chaque essai, les paramètres, la machine et
                        la compilation en JSON
  --csv FICHIER         la même chose en CSV, une ligne par essai et par
                        algorithme
  --help                affiche cette aide et quitte

)"
                              "%ALGORITHMS%"
                              R"(
Code de sortie : 0 en cas de succès, 1 si une vérification échoue ou la mémoire
manque, 2 si la ligne de commande est invalide.
)";

struct BenchSettings {
  std::vector<const SortAlgorithm*> algorithms;
  TrialSettings trial{200, 250, 250, 1, false};
  int32_t runs = 10;
  int32_t warmup = 1;
  std::optional<int32_t> seed;
  std::optional<std::string> jsonFile;
  std::optional<std::string> csvFile;
  bool help = false;
};

struct AlgorithmRecord {
  const SortAlgorithm* algorithm;
  std::vector<SortTiming> timings;
  uint64_t peakBytes = 0;
  bool peakOfSort = true;
};

std::string Help() {
  std::string help = kHelp;
  const std::string marker = "%ALGORITHMS%";
  help.replace(help.find(marker), marker.size(), AlgorithmListHelp());
  return help;
}

BenchSettings ReadSettings(std::span<char* const> arguments) {
  BenchSettings s;
  TrialSettings& t = s.trial;
  const std::vector<std::string> operands = ParseOptions(
      arguments,
      {
          {"algorithm", 0, true, [&](std::string_view v) { s.algorithms = AlgorithmsNamed("algorithm", v); }},
          {"count", 0, true, [&](std::string_view v) { t.count = ParseInt32("count", v); }},
          {"length", 0, true, [&](std::string_view v) { t.length = ParseInt32("length", v); }},
          {"depth", 0, true, [&](std::string_view v) { t.depth = ParseInt32("depth", v); }},
          {"descending", 0, false, [&](std::string_view) { t.direction = 0; }},
          {"runs", 0, true, [&](std::string_view v) { s.runs = ParseInt32("runs", v); }},
          {"warmup", 0, true, [&](std::string_view v) { s.warmup = ParseInt32("warmup", v); }},
          {"seed", 0, true, [&](std::string_view v) { s.seed = ParseInt32("seed", v); }},
          {"check", 0, false, [&](std::string_view) { t.check = true; }},
          {"json", 0, true, [&](std::string_view v) { s.jsonFile = std::string(v); }},
          {"csv", 0, true, [&](std::string_view v) { s.csvFile = std::string(v); }},
          {"help", 0, false, [&](std::string_view) { s.help = true; }},
      });
  if (!operands.empty()) throw UsageError("argument inattendu " + Quoted(operands.front()));
  if (s.algorithms.empty()) s.algorithms = {FindAlgorithm("ombrelis")};
  if (t.count < 0) throw UsageError("le nombre de chaînes ne peut pas être négatif");
  if (s.runs < 1) throw UsageError("il faut au moins un essai (--runs)");
  if (s.warmup < 0) throw UsageError("le nombre d'essais d'échauffement ne peut pas être négatif");
  return s;
}

std::string DirectionText(uint8_t direction) { return direction == 1 ? "croissant" : "décroissant"; }

void PrintHeader(const BenchSettings& s, int64_t seed) {
  std::cout << s.runs << " essai" << (s.runs > 1 ? "s" : "") << " (+ " << s.warmup << " d'échauffement) de "
            << s.trial.count << " chaînes de " << s.trial.length << " caractères, profondeur "
            << s.trial.depth << ", ordre " << DirectionText(s.trial.direction) << ", graine " << seed << "\n";
}

void PrintRun(const AlgorithmRecord& record, int32_t run, int32_t runs, const TrialSettings& t) {
  const SortTiming& timing = record.timings.back();
  std::cout << record.algorithm->name << " essai " << run << "/" << runs << " : "
            << ResultLine(*record.algorithm, t.count, t.length, timing.milliseconds)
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

void WriteJson(std::ostream& out, const BenchSettings& s, int64_t seed,
               const std::vector<AlgorithmRecord>& records) {
  const MachineDescription machine = DescribeMachine();
  const TrialSettings& t = s.trial;
  out << std::fixed << std::setprecision(1);
  out << "{\n  \"command\": \"bench\",\n  \"version\": " << JsonString(kVersion) << ",\n"
      << "  \"parameters\": {\"count\": " << t.count << ", \"length\": " << t.length
      << ", \"depth\": " << t.depth << ", \"direction\": " << int{t.direction} << ", \"runs\": " << s.runs
      << ", \"warmup\": " << s.warmup << ", \"seed\": " << seed
      << ", \"check\": " << (t.check ? "true" : "false") << "},\n"
      << "  \"machine\": {\"cpu\": " << JsonString(machine.cpu) << ", \"cores\": " << machine.cores << "},\n"
      << "  \"compiler\": " << JsonString(machine.compiler) << ",\n"
      << "  \"build_type\": " << JsonString(machine.buildType) << ",\n  \"algorithms\": [";
  for (size_t k = 0; k < records.size(); ++k) {
    const AlgorithmRecord& r = records[k];
    const Summary summary = Summarize(Nanoseconds(r));
    out << (k ? "," : "") << "\n    {\"name\": " << JsonString(r.algorithm->name) << ", \"runs\": [";
    for (size_t i = 0; i < r.timings.size(); ++i) {
      out << (i ? ", " : "") << "{\"run\": " << i + 1 << ", \"nanoseconds\": " << r.timings[i].nanoseconds
          << ", \"milliseconds\": " << r.timings[i].milliseconds
          << ", \"seed\": " << seed + s.warmup + static_cast<int64_t>(i) << "}";
    }
    out << "],\n     \"mean_ns\": " << summary.mean << ", \"stddev_ns\": " << summary.standardDeviation
        << ", \"median_ns\": " << summary.median << ", \"min_ns\": " << summary.minimum
        << ", \"max_ns\": " << summary.maximum << ", \"peak_memory_bytes\": " << r.peakBytes << "}";
  }
  out << "\n  ]\n}\n";
}

void WriteCsv(std::ostream& out, const BenchSettings& s, int64_t seed,
              const std::vector<AlgorithmRecord>& records) {
  const MachineDescription machine = DescribeMachine();
  const TrialSettings& t = s.trial;
  out << "algorithm,run,count,length,depth,direction,seed,nanoseconds,milliseconds,peak_memory_bytes,cpu,"
         "cores,"
         "compiler,build_type\n";
  for (const AlgorithmRecord& r : records) {
    for (size_t i = 0; i < r.timings.size(); ++i) {
      out << CsvField(r.algorithm->name) << "," << i + 1 << "," << t.count << "," << t.length << ","
          << t.depth << "," << int{t.direction} << "," << seed + s.warmup + static_cast<int64_t>(i) << ","
          << r.timings[i].nanoseconds << "," << r.timings[i].milliseconds << "," << r.peakBytes << ","
          << CsvField(machine.cpu) << "," << machine.cores << "," << CsvField(machine.compiler) << ","
          << CsvField(machine.buildType) << "\n";
    }
  }
}

}  // namespace

int RunBenchCommand(std::span<char* const> arguments) {
  const BenchSettings s = ReadSettings(arguments);
  if (s.help) {
    std::cout << Help();
    return 0;
  }
  KeepAllocatorMemoryBetweenTrials();
  EnsureRoomForTrials(s.trial.count, s.trial.length);
  std::optional<OutputFile> json, csv;
  if (s.jsonFile) json.emplace(*s.jsonFile);
  if (s.csvFile) csv.emplace(*s.csvFile);
  const int64_t seed = s.seed ? *s.seed : SeedFromClock();
  std::vector<AlgorithmRecord> records;
  for (const SortAlgorithm* algorithm : s.algorithms) records.push_back({algorithm, {}});
  PrintHeader(s, seed);
  Progress progress;
  for (int32_t k = 0; k < s.warmup + s.runs; ++k) {
    const bool counted = k >= s.warmup;
    progress.Show(counted
                      ? "essai " + std::to_string(k - s.warmup + 1) + "/" + std::to_string(s.runs) + " ..."
                      : "échauffement " + std::to_string(k + 1) + "/" + std::to_string(s.warmup) + " ...");
    const std::vector<TrialResult> results = RunTrial(s.trial, s.algorithms, seed + k);
    progress.Clear();
    for (size_t a = 0; a < results.size(); ++a) {
      if (results[a].fault) {
        throw Exception("vérification échouée pour " + s.algorithms[a]->name +
                        (counted ? ", essai " : ", échauffement ") +
                        std::to_string(counted ? k - s.warmup + 1 : k + 1) + " : " + *results[a].fault);
      }
      if (!counted) continue;
      AlgorithmRecord& record = records[a];
      record.timings.push_back(results[a].timing);
      record.peakBytes = std::max(record.peakBytes, results[a].peakBytes);
      record.peakOfSort = record.peakOfSort && results[a].peakOfSort;
      PrintRun(record, k - s.warmup + 1, s.runs, s.trial);
    }
    std::cout.flush();
  }
  for (const AlgorithmRecord& record : records) PrintSummary(record, s.trial);
  PrintComparison(records);
  if (s.trial.check)
    std::cout << "\nVérification : toutes les sorties sont dans l'ordre de leur algorithme et contiennent "
                 "les chaînes de l'entrée.\n";
  if (json) {
    WriteJson(json->Stream(), s, seed, records);
    json->Close();
  }
  if (csv) {
    WriteCsv(csv->Stream(), s, seed, records);
    csv->Close();
  }
  return 0;
}

}  // namespace ombrelis
