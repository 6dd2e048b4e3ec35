// ombrelis-cli bench: repeated, repeatable timings of the sorts on random lists of several kinds or
// on the lines of a file, with their spread, their outliers, their throughput and a comparison
// between algorithms with its uncertainty.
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
#include "measure/Report.h"
#include "measure/ResultLine.h"
#include "measure/SeriesReport.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "sort/Algorithms.h"
#include "system/Exceptions.h"
#include "system/Version.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli bench [OPTION]...
Chronomètre des tris sur des listes de chaînes aléatoires d'un type au choix
(--kind), ou sur les lignes d'un fichier (--input). À chaque essai, chaque
algorithme trie une copie fraîche de la même liste ; seul le tri est
chronométré. Pour chaque essai s'affiche la ligne de résultat de la fenêtre
(millisecondes comptées comme dans la fenêtre), suivie de la mesure précise ;
puis, pour chaque algorithme, moyenne ± écart type, médiane, minimum … maximum,
valeurs aberrantes, débits et mémoire maximale, un avertissement si les mesures
sont bruitées, et enfin le rapport des médianes avec son incertitude.
)";

constexpr const char* kStatisticsHelp =
    R"(Statistiques : une mesure est aberrante quand son score z modifié,
0,6745 (x − médiane) / MAD, dépasse 3,5 en valeur absolue (MAD : médiane des
écarts à la médiane). L'incertitude d'un rapport de médianes est un écart type,
propagé depuis celle de chaque médiane, 1,2533 × 1,4826 × MAD / √n.
L'avertissement paraît quand une mesure est aberrante ou que l'écart type
dépasse 10 % de la moyenne.
)";

constexpr const char* kExitStatusHelp =
    R"(Code de sortie : 0 en cas de succès, 1 si une vérification échoue, la mémoire
manque ou un fichier est illisible, 2 si la ligne de commande est invalide ou la
sortie standard impossible à écrire.
)";

struct BenchSettings {
  MeasureSettings measure{10};
  std::optional<int32_t> count;
  Direction direction = Direction::Ascending;
  bool check = false;
  int32_t warmup = 1;
  std::optional<std::string> jsonFile;
  std::optional<std::string> markdownFile;
};

struct AlgorithmRecord {
  const SortAlgorithm* algorithm;
  std::vector<SortTiming> timings;
  uint64_t peakBytes = 0;
  bool peakOfSort = true;
};

// What was measured, as every report describes it.
struct Measurement {
  std::vector<AlgorithmRecord> records;
  int32_t count = 0;      // strings in each list
  double characters = 0;  // characters in each list, on average over the counted runs
};

constexpr int32_t kDefaultCount = 200;

std::vector<OptionSpec> Options(const AlgorithmTable& table, BenchSettings& s) {
  MeasureOptions shared = MeasureOptionsFor(
      table, s.measure, "mesure les chaînes du fichier, une par ligne, lues comme sort les lit",
      "essais mesurés (10 par défaut)",
      "graine : l'essai k (échauffements compris, k à partir de 0) trie la liste de "
      "graine S + k, la même à chaque appel (sans elle, S vient de l'horloge)",
      "la même chose en CSV, une ligne par essai et par algorithme");
  return {
      std::move(shared.algorithm),
      std::move(shared.kind),
      std::move(shared.input),
      std::move(shared.zeroTerminated),
      {"count", 0, "N",
       "nombre de chaînes (200 par défaut ; avec --input, toutes celles du fichier, ou ses N premières)",
       [&s](std::string_view v) { s.count = ParseCount(v); }},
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
      FileOption("markdown", "enregistre le tableau des statistiques en Markdown", s.markdownFile),
      std::move(shared.help),
  };
}

void CompleteSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                      BenchSettings& s) {
  CompleteMeasureSettings(table, operands, s.measure);
  if (s.warmup < 0) throw UsageError("le nombre d'essais d'échauffement ne peut pas être négatif");
  if (s.warmup > kMostRuns)
    throw UsageError("au plus " + std::to_string(kMostRuns) + " essais d'échauffement (--warmup)");
}

TrialSettings Trial(const BenchSettings& s, uint64_t stackMargin) {
  return {s.measure.depth, s.direction, s.check, stackMargin};
}

std::string DirectionText(Direction direction) {
  return direction == Direction::Ascending ? "croissant" : "décroissant";
}

std::string Header(const BenchSettings& s, int32_t count, int64_t seed) {
  const int32_t runs = s.measure.runs;
  std::string header = std::to_string(runs) + " essai" + (runs > 1 ? "s" : "") + " (+ " +
                       std::to_string(s.warmup) + " d'échauffement) de " + std::to_string(count) +
                       " chaînes " + ListDescription(s.measure) + ", profondeur " +
                       std::to_string(s.measure.depth) + ", ordre " + DirectionText(s.direction);
  if (!s.measure.inputFile) header += ", graine " + std::to_string(seed);
  return header;
}

// The window's result line when every string has the same length, which it shows, and their
// characters fit its 32-bit product; otherwise the count and the characters in all, which cannot wrap.
std::string RunLine(const SortAlgorithm& algorithm, const TrialList& list, int32_t milliseconds) {
  const int32_t count = list.strings->Count();
  if (list.length && list.characters <= uint64_t{INT32_MAX})
    return ResultLine(ResultFormat(algorithm.label), count, *list.length, milliseconds);
  return std::to_string(count) + " chaînes (" + std::to_string(list.characters) + " caractères) triées par " +
         algorithm.label + " en " + std::to_string(milliseconds) + " ms (Hors affichage du résultat)";
}

void PrintRun(const AlgorithmRecord& record, int32_t run, int32_t runs, const TrialList& list) {
  const SortTiming& timing = record.timings.back();
  std::cout << record.algorithm->name << " essai " << run << "/" << runs << " : "
            << RunLine(*record.algorithm, list, timing.milliseconds)
            << " ; mesure précise : " << FrenchMilliseconds(static_cast<double>(timing.nanoseconds)) << "\n";
}

std::vector<double> Nanoseconds(const AlgorithmRecord& record) {
  std::vector<double> values;
  for (const SortTiming& timing : record.timings) values.push_back(static_cast<double>(timing.nanoseconds));
  return values;
}

void PrintSummary(const AlgorithmRecord& record, const Measurement& m) {
  const Summary summary = Summarize(Nanoseconds(record));
  const double seconds = summary.median / 1e9;
  std::cout << "\n"
            << record.algorithm->label << " (" << record.algorithm->name << "), " << record.timings.size()
            << " essai" << (record.timings.size() > 1 ? "s" : "") << " :\n"
            << "  moyenne     " << FrenchMilliseconds(summary.mean) << " ± "
            << FrenchMilliseconds(summary.standardDeviation) << " (écart type)\n"
            << "  médiane     " << FrenchMilliseconds(summary.median) << "\n"
            << "  min … max   " << FrenchMilliseconds(summary.minimum) << " … "
            << FrenchMilliseconds(summary.maximum) << "\n"
            << "  aberrantes  " << summary.outliers << " sur " << summary.count
            << " (score z modifié au-delà de " << FrenchNumber(kOutlierScore, 1) << ")\n";
  if (seconds > 0) {
    std::cout << "  débit       " << FrenchNumber(m.count / seconds, 0) << " chaînes/s ; "
              << FrenchNumber(m.characters / seconds / 1e6, 1) << " Mo/s (médiane)\n";
  }
  std::cout << "  mémoire     " << FrenchMegabytes(static_cast<double>(record.peakBytes))
            << (record.peakOfSort ? " au plus pour le processus pendant les tris\n"
                                  : " au plus pour le processus depuis son démarrage\n");
  if (const auto warning = NoiseWarning(summary)) std::cout << "  " << *warning << "\n";
}

// Each algorithm after the first against the first: which is faster, and by how much.
struct Comparison {
  const AlgorithmRecord* faster;
  const AlgorithmRecord* slower;
  Ratio ratio;  // the slower median over the faster
};

std::vector<Comparison> Comparisons(const std::vector<AlgorithmRecord>& records) {
  std::vector<Comparison> comparisons;
  if (records.empty()) return comparisons;
  const AlgorithmRecord& first = records.front();
  for (size_t k = 1; k < records.size(); ++k) {
    const bool firstFaster = Median(Nanoseconds(first)) <= Median(Nanoseconds(records[k]));
    const AlgorithmRecord& faster = firstFaster ? first : records[k];
    const AlgorithmRecord& slower = firstFaster ? records[k] : first;
    comparisons.push_back({&faster, &slower, RatioOfMedians(Nanoseconds(slower), Nanoseconds(faster))});
  }
  return comparisons;
}

void PrintComparison(const std::vector<AlgorithmRecord>& records) {
  const std::vector<Comparison> comparisons = Comparisons(records);
  if (comparisons.empty()) return;
  std::cout << "\nComparaison des médianes (± : un écart type, propagé depuis l'incertitude de chaque "
               "médiane) :\n";
  for (const Comparison& c : comparisons) {
    std::cout << "  " << c.faster->algorithm->name << " est " << RatioText(c.ratio) << " × plus rapide que "
              << c.slower->algorithm->name << "\n";
  }
}

// The seed of the list that counted run i (from 0) sorted.
int64_t RunSeed(const BenchSettings& s, int64_t seed, size_t run) {
  return seed + s.warmup + static_cast<int64_t>(run);
}

nlohmann::ordered_json AlgorithmJson(const AlgorithmRecord& r, const BenchSettings& s, int64_t seed) {
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.timings.size(); ++i) {
    nlohmann::ordered_json run = {{"run", i + 1},
                                  {"nanoseconds", r.timings[i].nanoseconds},
                                  {"milliseconds", r.timings[i].milliseconds}};
    if (!s.measure.inputFile) run["seed"] = RunSeed(s, seed, i);
    runs.push_back(std::move(run));
  }
  const Summary summary = Summarize(Nanoseconds(r));
  return {{"name", r.algorithm->name},    {"runs", std::move(runs)},
          {"mean_ns", summary.mean},      {"stddev_ns", summary.standardDeviation},
          {"median_ns", summary.median},  {"min_ns", summary.minimum},
          {"max_ns", summary.maximum},    {"mad_ns", summary.medianAbsoluteDeviation},
          {"outliers", summary.outliers}, {"peak_memory_bytes", r.peakBytes}};
}

nlohmann::ordered_json ComparisonJson(const std::vector<AlgorithmRecord>& records) {
  nlohmann::ordered_json comparisons = nlohmann::ordered_json::array();
  for (const Comparison& c : Comparisons(records)) {
    comparisons.push_back({{"faster", c.faster->algorithm->name},
                           {"slower", c.slower->algorithm->name},
                           {"ratio_of_medians", c.ratio.value},
                           {"uncertainty", c.ratio.uncertainty ? nlohmann::ordered_json(*c.ratio.uncertainty)
                                                               : nlohmann::ordered_json(nullptr)}});
  }
  return comparisons;
}

nlohmann::ordered_json ListJson(const BenchSettings& s, const Measurement& m) {
  nlohmann::ordered_json list = {{"count", m.count}, {"characters_per_list", m.characters}};
  if (const DataKindInfo* kind = ListKind(s.measure)) {
    list["kind"] = kind->name;
    if (kind->fixedLength) list["length"] = s.measure.length;
  } else {
    list["input"] = *s.measure.inputFile;
  }
  return list;
}

void WriteJson(std::ostream& out, const BenchSettings& s, int64_t seed, const Measurement& m) {
  const MachineDescription machine = DescribeMachine();
  nlohmann::ordered_json algorithms = nlohmann::ordered_json::array();
  for (const AlgorithmRecord& r : m.records) algorithms.push_back(AlgorithmJson(r, s, seed));
  nlohmann::ordered_json parameters = ListJson(s, m);
  parameters.update({{"depth", s.measure.depth},
                     {"direction", WindowDirection(s.direction)},
                     {"runs", s.measure.runs},
                     {"warmup", s.warmup},
                     {"check", s.check}});
  if (!s.measure.inputFile) parameters["seed"] = seed;
  const nlohmann::ordered_json report = {
      {"command", "bench"},
      {"version", kVersion},
      {"parameters", std::move(parameters)},
      {"machine", {{"cpu", machine.cpu}, {"cores", machine.cores}}},
      {"compiler", machine.compiler},
      {"build_type", machine.buildType},
      {"statistics",
       {{"outliers", "modified z-score, |0.6745 (x - median) / MAD| > 3.5"},
        {"ratio_uncertainty",
         "one standard deviation, propagated from each median's 1.2533 * 1.4826 * MAD / sqrt(n)"}}},
      {"algorithms", std::move(algorithms)},
      {"comparison", ComparisonJson(m.records)},
  };
  // The processor's name is the system's text: bytes that are not UTF-8 are replaced, not refused.
  out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void WriteCsv(std::ostream& out, const BenchSettings& s, int64_t seed, const Measurement& m) {
  const MachineDescription machine = DescribeMachine();
  const DataKindInfo* kind = ListKind(s.measure);
  const std::string length = kind && kind->fixedLength ? std::to_string(s.measure.length) : "";
  out << "algorithm,run,count,length,depth,direction,seed,nanoseconds,milliseconds,peak_memory_bytes,cpu,"
         "cores,compiler,build_type,kind,input\n";
  for (const AlgorithmRecord& r : m.records) {
    for (size_t i = 0; i < r.timings.size(); ++i) {
      out << CsvField(r.algorithm->name) << "," << i + 1 << "," << m.count << "," << length << ","
          << s.measure.depth << "," << int{WindowDirection(s.direction)} << ","
          << (s.measure.inputFile ? "" : std::to_string(RunSeed(s, seed, i))) << ","
          << r.timings[i].nanoseconds << "," << r.timings[i].milliseconds << "," << r.peakBytes << ","
          << CsvField(machine.cpu) << "," << machine.cores << "," << CsvField(machine.compiler) << ","
          << CsvField(machine.buildType) << "," << (kind ? kind->name : "") << ","
          << CsvField(s.measure.inputFile.value_or("")) << "\n";
    }
  }
}

std::string Markdown(const BenchSettings& s, int64_t seed, const Measurement& m) {
  std::vector<TimeSeries> series;
  for (const AlgorithmRecord& r : m.records) series.push_back({r.algorithm->name, Nanoseconds(r)});
  return MarkdownReport("Mesure de tris (ombrelis-cli bench)", Header(s, m.count, seed) + ".", series,
                        DescribeMachine());
}

// Runs the warm-ups and the counted runs, printing each counted run's line; a failed check ends it.
Measurement Measure(const BenchSettings& s, const ListSource& source, const TrialSettings& t, int32_t count,
                    int64_t seed) {
  const std::vector<const SortAlgorithm*>& algorithms = s.measure.algorithms;
  const int32_t runs = s.measure.runs;
  Measurement m;
  m.count = count;
  for (const SortAlgorithm* algorithm : algorithms) m.records.push_back({algorithm, {}});
  Progress progress;
  for (int32_t k = 0; k < s.warmup + runs; ++k) {
    const bool counted = k >= s.warmup;
    progress.Show(counted
                      ? "essai " + std::to_string(k - s.warmup + 1) + "/" + std::to_string(runs) + " ..."
                      : "échauffement " + std::to_string(k + 1) + "/" + std::to_string(s.warmup) + " ...");
    const TrialList list = source.ListFor(count, seed + k);
    const std::vector<TrialResult> results = RunTrial(t, algorithms, list);
    progress.Clear();
    for (size_t a = 0; a < results.size(); ++a) {
      if (results[a].fault) {
        throw Exception("vérification échouée pour " + algorithms[a]->name +
                        (counted ? ", essai " : ", échauffement ") +
                        std::to_string(counted ? k - s.warmup + 1 : k + 1) + " : " + *results[a].fault);
      }
      if (!counted) continue;
      AlgorithmRecord& record = m.records[a];
      record.timings.push_back(results[a].timing);
      record.peakBytes = std::max(record.peakBytes, results[a].peakBytes);
      record.peakOfSort = record.peakOfSort && results[a].peakOfSort;
      PrintRun(record, k - s.warmup + 1, runs, list);
    }
    if (counted) m.characters += static_cast<double>(list.characters) / runs;
    std::cout.flush();
  }
  return m;
}

// The strings of each list: those asked for, and for a file no more than it has.
int32_t ListCount(const BenchSettings& s, const ListSource& source) {
  if (!s.measure.inputFile) return s.count.value_or(kDefaultCount);
  return std::min(s.count.value_or(source.FileCount()), source.FileCount());
}

}  // namespace

int RunBenchCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  BenchSettings s;
  const std::vector<OptionSpec> options = Options(configuration.algorithms, s);
  CompleteSettings(configuration.algorithms, ParseOptions(arguments, options), s);
  if (s.measure.help) {
    std::cout << HelpText(
        kHelpHead, options,
        {AlgorithmListHelp(configuration.algorithms), DataKindListHelp(), kStatisticsHelp, kExitStatusHelp});
    return 0;
  }
  const TrialSettings t = Trial(s, configuration.stackMargin);
  KeepAllocatorMemoryBetweenTrials();
  const ListSource source = MakeListSource(s.measure);
  const int32_t count = ListCount(s, source);
  source.EnsureRoomForTrials(count);
  std::optional<OutputFile> json, csv, markdown;
  if (s.jsonFile) json.emplace(*s.jsonFile);
  if (s.measure.csvFile) csv.emplace(*s.measure.csvFile);
  if (s.markdownFile) markdown.emplace(*s.markdownFile);
  const int64_t seed = s.measure.seed ? *s.measure.seed : SeedFromClock();
  std::cout << Header(s, count, seed) << "\n";
  const Measurement m = Measure(s, source, t, count, seed);
  for (const AlgorithmRecord& record : m.records) PrintSummary(record, m);
  PrintComparison(m.records);
  if (t.check)
    std::cout << "\nVérification : toutes les sorties sont dans l'ordre de leur algorithme et contiennent "
                 "les chaînes de l'entrée.\n";
  if (json) {
    WriteJson(json->Stream(), s, seed, m);
    json->Close();
  }
  if (csv) {
    WriteCsv(csv->Stream(), s, seed, m);
    csv->Close();
  }
  if (markdown) {
    markdown->Stream() << Markdown(s, seed, m);
    markdown->Close();
  }
  return 0;
}

}  // namespace ombrelis
