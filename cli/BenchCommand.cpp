// ombrelis-cli bench: repeated, repeatable timings of the sorts on random lists of several kinds or
// on the lines of a file, with their spread, their outliers, their throughput and a comparison
// between algorithms with its uncertainty.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/SharedOptions.h"
#include "measure/Report.h"
#include "measure/Reporters.h"
#include "measure/ResultLine.h"
#include "measure/Results.h"
#include "measure/Statistics.h"
#include "measure/Trial.h"
#include "sort/Algorithms.h"
#include "system/Exceptions.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli bench [OPTION]...
Chronomètre des tris sur des listes de chaînes aléatoires d'un type au choix
(--kind), ou sur les lignes d'un fichier (--input). À chaque essai, chaque
algorithme trie une copie fraîche de la même liste ; seul le tri est
chronométré ; une liste qui se trie en moins d'une milliseconde est triée
plusieurs fois par essai, chaque fois depuis une copie fraîche, et le temps
d'un tri est celui de l'essai divisé par leur nombre, indiqué. S'affichent
d'abord, pour chaque algorithme, moyenne ± écart type, médiane,
minimum … maximum (en ns, µs, ms ou s, avec les chiffres que l'écart type rend
significatifs), valeurs aberrantes, débits et mémoire maximale, un
avertissement si les mesures sont bruitées, et le rapport des médianes avec
son incertitude ; puis, sauf avec --quiet, la ligne de résultat de la fenêtre
pour chaque essai (millisecondes comptées comme dans la fenêtre), suivie de la
mesure précise. Sur un terminal, une ligne d'avancement paraît sur la sortie
d'erreur pendant la mesure.
)";

// The outlier limit 3,5 and the factors 0,6745, 1,2533 and 1,4826 are written out as text here,
// while PrintSummary prints kOutlierScore. A change to that constant does not reach this help, so
// the two must be changed together.
constexpr const char* kStatisticsHelp =
    R"(Statistiques : une mesure est aberrante quand son score z modifié,
0,6745 (x − médiane) / MAD, dépasse 3,5 en valeur absolue (MAD : médiane des
écarts à la médiane). L'incertitude d'un rapport de médianes est un écart type,
propagé depuis celle de chaque médiane, 1,2533 × 1,4826 × MAD / √n.
L'avertissement paraît quand une mesure est aberrante ou que l'écart type
dépasse 10 % de la moyenne.
)";

// RunBenchCommand itself returns 0, or what PrintVersion gives. A failed check leaves it as the
// Exception thrown by RecordTrial, not as a return value.
constexpr const char* kExitStatusHelp =
    R"(Code de sortie : 0 en cas de succès, 1 si une vérification échoue, la mémoire
manque ou un fichier est illisible, 2 si la ligne de commande est invalide, la
sortie standard ou un rapport impossible à écrire.
)";

// What the command line asks for. The option callbacks built in Options write straight into this
// object, so it has to stay in place until parsing is over.
struct BenchSettings {
  MeasureSettings measure{10};
  // Empty when --count was not given. ListCount needs that difference: the default is 200 for
  // random lists but the whole file with --input.
  std::optional<int32_t> count;
  Direction direction = Direction::Ascending;
  bool check = false;
  int32_t warmup = 1;
  bool quiet = false;
  std::optional<std::string> jsonFile;
  std::optional<std::string> markdownFile;
};

constexpr int32_t kDefaultCount = 200;

// Builds the option table for both the parser and the help text. The lambdas capture the settings
// by reference, so the returned table must not outlive them. Options shared with other commands
// come from MeasureOptionsFor with this command's wording, and each is moved out once into its
// place.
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
      FlagOption("quiet", 'q', "n'affiche que le résumé, sans la ligne de chaque essai",
                 [&s] { s.quiet = true; }),
      FileOption("json",
                 "enregistre chaque essai, les paramètres et les conditions de la mesure (machine, "
                 "compilation, date, charge) en JSON",
                 s.jsonFile),
      std::move(shared.csv),
      FileOption("markdown",
                 "enregistre le tableau des statistiques et les conditions de la mesure en Markdown",
                 s.markdownFile),
      std::move(shared.help),
      std::move(shared.version),
  };
}

// Takes the operands that ParseOptions returns, so it works on settings that the callbacks have
// already filled in.
void CompleteSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                      BenchSettings& s) {
  CompleteMeasureSettings(table, operands, s.measure);
  CheckWarmup(s.warmup);
}

TrialSettings Trial(const BenchSettings& s, uint64_t stackMargin) {
  return {s.measure.depth, s.direction, s.check, stackMargin};
}

std::string DirectionText(Direction direction) {
  return direction == Direction::Ascending ? "croissant" : "décroissant";
}

// The line printed before the measurement, which EmptyResult also stores, with a full stop added,
// as the reports' description. With 10 runs, 1 warm-up and 200 strings it starts "10 essais (+ 1
// d'échauffement) de 200 chaînes".
std::string Header(const BenchSettings& s, int32_t count, int64_t seed) {
  const int32_t runs = s.measure.runs;
  std::string header = std::to_string(runs) + " essai" + (runs > 1 ? "s" : "") + " (+ " +
                       std::to_string(s.warmup) + " d'échauffement) de " + std::to_string(count) +
                       " chaînes " + ListDescription(s.measure) + ", profondeur " +
                       std::to_string(s.measure.depth) + ", ordre " + DirectionText(s.direction);
  // The seed is shown even when it came from the clock, so that a run can be repeated by passing
  // it to --seed. With an input file it is left out.
  if (!s.measure.inputFile) header += ", graine " + std::to_string(seed);
  return header;
}

// The window's result line when every string has the same length, which it shows, and their
// characters fit its 32-bit product; otherwise the count and the characters in all, which cannot wrap.
std::string RunLine(const SortAlgorithm& algorithm, const TrialList& list, int32_t milliseconds) {
  const int32_t count = list.strings->Count();
  // For example, 1,000,000 strings of 250 make 250,000,000 characters and get the window's line.
  // 10,000,000 of them make 2,500,000,000, above INT32_MAX (2,147,483,647), and get the other
  // wording.
  if (list.length && list.characters <= uint64_t{INT32_MAX})
    return ResultLine(ResultFormat(algorithm.label), count, *list.length, milliseconds);
  return std::to_string(count) + " chaînes (" + std::to_string(list.characters) + " caractères) triées par " +
         algorithm.label + " en " + std::to_string(milliseconds) + " ms (Hors affichage du résultat)";
}

// A counted run, to print once the format of its algorithm's times is known.
struct RunRecord {
  // An index, valid both in the settings' algorithms and in the result's, because EmptyResult
  // fills the latter in the same order.
  size_t algorithm;
  // Counted from 1, with the warm-ups left out.
  int32_t run;
  std::string windowLine;
  int64_t nanoseconds;
};

// Prints the runs in the order they were recorded: trial by trial, and within a trial in the order
// of the algorithms.
void PrintRuns(const std::vector<RunRecord>& records, const BenchSettings& s, const BenchResult& result) {
  std::cout << "\nEssais :\n";
  for (const RunRecord& r : records) {
    // The format comes from the whole series of the algorithm, not from the single time, so that
    // its lines show the same unit and digits as its summary. This is why the lines can only be
    // printed after the last trial.
    const DurationFormat format = SeriesFormat(Summarize(Nanoseconds(result.algorithms[r.algorithm])));
    std::cout << s.measure.algorithms[r.algorithm]->name << " essai " << r.run << "/" << s.measure.runs
              << " : " << r.windowLine
              << " ; mesure précise : " << FrenchDuration(static_cast<double>(r.nanoseconds), format) << "\n";
  }
}

// Prints one algorithm's statistics. All its durations share one format, derived from the series,
// so that they can be compared at a glance.
void PrintSummary(const SortAlgorithm& algorithm, const AlgorithmRuns& runs, const BenchResult& result) {
  const Summary summary = Summarize(Nanoseconds(runs));
  const DurationFormat format = SeriesFormat(summary);
  // Times are kept in nanoseconds; the throughput below needs seconds.
  const double seconds = summary.median / 1e9;
  std::cout << "\n"
            << algorithm.label << " (" << algorithm.name << "), " << runs.timings.size() << " essai"
            << (runs.timings.size() > 1 ? "s" : "") << " :\n";
  if (runs.sortsPerSample > 1) {
    std::cout << "  par essai   " << runs.sortsPerSample
              << " tris de copies fraîches chronométrés ensemble ; temps d'un tri\n";
  }
  std::cout << "  moyenne     " << FrenchDuration(summary.mean, format) << " ± "
            << FrenchDuration(summary.standardDeviation, format) << " (écart type)\n"
            << "  médiane     " << FrenchDuration(summary.median, format) << "\n"
            << "  min … max   " << FrenchDuration(summary.minimum, format) << " … "
            << FrenchDuration(summary.maximum, format) << "\n"
            << "  aberrantes  " << summary.outliers << " sur " << summary.count
            << " (score z modifié au-delà de " << FrenchNumber(kOutlierScore, 1) << ")\n";
  // A median of zero would make the divisions meaningless, so the line is dropped. With 1,000,000
  // strings of 250 characters and a median of 0.05 s, it gives 20,000,000 strings/s and 5,000
  // MB/s, a character counting as one byte.
  if (seconds > 0) {
    std::cout << "  débit       " << FrenchNumber(result.count / seconds, 0) << " chaînes/s ; "
              << FrenchNumber(result.characters / seconds / 1e6, 1) << " Mo/s (médiane)\n";
  }
  // The wording depends on peakOfSort, which Record keeps true only as long as each counted trial
  // reported it. Otherwise the figure covers the process since its start.
  std::cout << "  mémoire     " << FrenchMegabytes(static_cast<double>(runs.peakBytes))
            << (runs.peakOfSort ? " au plus pour le processus pendant les tris\n"
                                : " au plus pour le processus depuis son démarrage\n");
  if (const auto warning = NoiseWarning(summary)) std::cout << "  " << *warning << "\n";
}

void PrintComparison(const std::vector<AlgorithmRuns>& algorithms) {
  const std::vector<Comparison> comparisons = Comparisons(algorithms);
  // With nothing to compare, the heading is not printed either.
  if (comparisons.empty()) return;
  std::cout << "\nComparaison des médianes (± : un écart type, propagé depuis l'incertitude de chaque "
               "médiane) :\n";
  for (const Comparison& c : comparisons) {
    std::cout << "  " << c.faster->name << " est " << RatioText(c.ratio) << " × plus rapide que "
              << c.slower->name << "\n";
  }
}

// The settings as the reports give them, and an empty record of runs for each algorithm.
BenchResult EmptyResult(const BenchSettings& s, int32_t count, int64_t seed) {
  BenchResult result;
  const BenchParameters parameters{
      ListOriginOf(s.measure, seed), s.measure.depth, s.direction, s.measure.runs, s.warmup, s.check};
  result.parameters = parameters;
  result.description = Header(s, count, seed) + ".";
  result.count = count;
  // One entry for each algorithm, in the order of the settings. The rest of the code relies on
  // this to use one index for both lists.
  for (const SortAlgorithm* algorithm : s.measure.algorithms) {
    AlgorithmRuns runs{algorithm->name, {}};
    runs.threads = ThreadsGiven(*algorithm);
    result.algorithms.push_back(std::move(runs));
  }
  // Opens the record of the run's conditions; Measure closes it with FinishRun after the last
  // trial.
  result.context = StartRun();
  return result;
}

// Adds one counted trial to an algorithm's record. The peak is the highest seen, and a single
// trial whose peak is not that of the sort makes peakOfSort false for good.
void Record(const TrialResult& trial, AlgorithmRuns& runs) {
  runs.timings.push_back(trial.timing);
  runs.peakBytes = std::max(runs.peakBytes, trial.peakBytes);
  runs.peakOfSort = runs.peakOfSort && trial.peakOfSort;
}

// What a measurement gives: the result, and each counted run's line for the window's format.
struct Measured {
  BenchResult result;
  std::vector<RunRecord> runs;
};

// Files the results of trial k, which hold one entry per algorithm in the order of the settings.
void RecordTrial(const BenchSettings& s, int32_t k, const TrialList& list,
                 const std::vector<TrialResult>& results, Measured& measured) {
  const std::vector<const SortAlgorithm*>& algorithms = s.measure.algorithms;
  // Trials are numbered from 0, warm-ups first. With 1 warm-up and 10 runs, k = 0 is the warm-up
  // and k = 1 to 10 are runs 1 to 10.
  const bool counted = k >= s.warmup;
  for (size_t a = 0; a < results.size(); ++a) {
    // Tested before the warm-ups are skipped, so a fault in a warm-up ends the command too, and
    // the message says which kind of trial it was.
    if (results[a].fault) {
      throw Exception("vérification échouée pour " + algorithms[a]->name +
                      (counted ? ", essai " : ", échauffement ") +
                      std::to_string(counted ? k - s.warmup + 1 : k + 1) + " : " + *results[a].fault);
    }
    if (!counted) continue;
    Record(results[a], measured.result.algorithms[a]);
    measured.runs.push_back({a, k - s.warmup + 1,
                             RunLine(*algorithms[a], list, results[a].timing.milliseconds),
                             results[a].timing.nanoseconds});
  }
  // Each counted trial adds its share, which makes the sum the mean number of characters per list,
  // as lists may differ in size. It stands outside the loop because the algorithms of a trial sort
  // the same list.
  if (counted) measured.result.characters += static_cast<double>(list.characters) / s.measure.runs;
}

// Finds how many sorts each sample takes, then runs the warm-ups and the counted runs; a failed
// check ends it.
Measured Measure(const BenchSettings& s, const ListSource& source, const TrialSettings& t, int32_t count,
                 int64_t seed) {
  const std::vector<const SortAlgorithm*>& algorithms = s.measure.algorithms;
  Measured measured{EmptyResult(s, count, seed), {}};
  Progress progress;
  progress.Show("étalonnage", 0);
  // Calibration uses the list of the first seed, the same that trial 0 sorts. The numbers found
  // are then fixed for all trials, so an algorithm's samples stay comparable.
  const std::vector<int32_t> sorts = CalibrateSortsPerSample(t, algorithms, source.ListFor(count, seed));
  for (size_t a = 0; a < sorts.size(); ++a) measured.result.algorithms[a].sortsPerSample = sorts[a];
  const int32_t trials = s.warmup + s.measure.runs;
  for (int32_t k = 0; k < trials; ++k) {
    // The fraction is that of the trials already finished: with 11 trials it goes from 0 to 10/11.
    progress.Show(TrialPhase(k, s.warmup, s.measure.runs), static_cast<double>(k) / trials);
    // The seed moves with k, warm-ups included. With seed 42 and 1 warm-up, the first counted run
    // gets seed 43, so changing --warmup also changes which lists are counted.
    const TrialList list = source.ListFor(count, seed + k);
    RecordTrial(s, k, list, RunTrial(t, algorithms, list, sorts), measured);
  }
  // The progress line has to go before the caller prints the results.
  progress.Clear();
  FinishRun(measured.result.context);
  return measured;
}

// A report the command was asked for: where it goes and in which format.
struct BenchReport {
  ReportFile file;
  std::unique_ptr<BenchReporter> reporter;
};

// The order here fixes the order in which the files are opened and written.
std::vector<BenchReport> Reports(const BenchSettings& s) {
  std::vector<BenchReport> reports;
  if (s.jsonFile) reports.push_back({{"--json", *s.jsonFile}, std::make_unique<JsonBenchReporter>()});
  if (s.measure.csvFile)
    reports.push_back({{"--csv", *s.measure.csvFile}, std::make_unique<CsvBenchReporter>()});
  if (s.markdownFile) {
    reports.push_back({{"--markdown", *s.markdownFile},
                       std::make_unique<MarkdownBenchReporter>("Mesure de tris (ombrelis-cli bench)")});
  }
  return reports;
}

// The strings of each list: those asked for, and for a file no more than it has.
int32_t ListCount(const BenchSettings& s, const ListSource& source) {
  // A file of 500 lines gives 500 strings without --count, 100 with --count 100 and still 500 with
  // --count 1000.
  if (!s.measure.inputFile) return s.count.value_or(kDefaultCount);
  return std::min(s.count.value_or(source.FileCount()), source.FileCount());
}

}  // namespace

int RunBenchCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  BenchSettings s;
  const std::vector<OptionSpec> options = Options(configuration.algorithms, s);
  // ParseOptions is an argument here, so it has filled the settings before CompleteSettings looks
  // at them.
  CompleteSettings(configuration.algorithms, ParseOptions(arguments, options), s);
  if (s.measure.help) {
    std::cout << HelpText(
        kHelpHead, options,
        {AlgorithmListHelp(configuration.algorithms), DataKindListHelp(), kStatisticsHelp, kExitStatusHelp});
    return 0;
  }
  if (s.measure.version) return PrintVersion();
  // Done before the first list is sorted or checked, since sorts that compare by collation depend
  // on the locale.
  CollateAsTheEnvironmentSays();
  const std::vector<BenchReport> reports = Reports(s);
  std::vector<ReportFile> files;
  for (const BenchReport& report : reports) files.push_back(report.file);
  // Comes before the outputs are made, so that a refusal happens before they are touched.
  RefuseSharedReportFiles(s.measure, files);
  const TrialSettings t = Trial(s, configuration.stackMargin);
  KeepAllocatorMemoryBetweenTrials();
  const ListSource source = MakeListSource(s.measure, s.count);
  const int32_t count = ListCount(s, source);
  source.EnsureRoomForTrials(count);
  // The outputs are made before the measurement, so that a failure here does not cost the time of
  // a long run. They follow the order of the reports, and the last loop pairs them by index.
  std::vector<std::unique_ptr<OutputFile>> outputs;
  for (const BenchReport& report : reports) outputs.push_back(std::make_unique<OutputFile>(report.file.name));
  const int64_t seed = s.measure.seed ? *s.measure.seed : SeedFromClock();
  std::cout << Header(s, count, seed) << "\n";
  // Without the flush, the header could stay in the buffer until the measurement is over.
  std::cout.flush();
  const Measured measured = Measure(s, source, t, count, seed);
  const BenchResult& result = measured.result;
  for (size_t a = 0; a < result.algorithms.size(); ++a)
    PrintSummary(*s.measure.algorithms[a], result.algorithms[a], result);
  PrintComparison(result.algorithms);
  // Reaching this line with the check on means that no trial had a fault, because RecordTrial
  // throws at the first one.
  if (t.check)
    std::cout << "\nVérification : toutes les sorties sont dans l'ordre de leur algorithme et contiennent "
                 "les chaînes de l'entrée.\n";
  if (!s.quiet) PrintRuns(measured.runs, s, result);
  for (size_t k = 0; k < reports.size(); ++k) {
    reports[k].reporter->Report(result, outputs[k]->Stream());
    // Closed explicitly, each one before the next report is written, rather than left to the
    // destructor.
    outputs[k]->Close();
  }
  return 0;
}

}  // namespace ombrelis
