// ombrelis-cli sweep: how the cost of each sort grows with the length of the list.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <iostream>
#include <memory>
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

// The text that --help prints ahead of the options. It promises behaviour the code below has to
// keep: the same lists for every algorithm at a value, and files checked before the first trial.
constexpr const char* kHelpHead = R"(Usage : ombrelis-cli sweep [OPTION]...
Chronomètre chaque algorithme en faisant varier un paramètre (--vary : le
nombre de chaînes, leur longueur ou la profondeur du tri) de N, N×F, N×F², …
jusqu'à M, et écrit pour chaque algorithme et chaque valeur la médiane des
essais, leur minimum, leur maximum et leur MAD (médiane des écarts à la
médiane), en CSV ; à chaque valeur, tous les algorithmes trient les mêmes
listes : aléatoires, d'un type au choix (--kind), ou les N premières lignes
d'un fichier (--input). Une liste qui se trie en moins d'une milliseconde est
triée plusieurs fois par essai, depuis des copies fraîches. Les fichiers des
rapports et de --plot, et gnuplot, sont vérifiés avant le premier essai. Sur un
terminal, une ligne d'avancement paraît sur la sortie d'erreur.
)";

// The least factor between two values: below it, neighbouring points tell nothing apart.
constexpr double kLeastFactor = 1.1;

// The option callbacks fill this through references, then CompleteSettings checks it. from, to and
// count stay empty unless given, so that a default can depend on the variable and an explicit
// --count 10000 still differs from none.
struct SweepSettings {
  MeasureSettings measure{3};
  SweepVariable variable = SweepVariable::Count;
  std::optional<int32_t> from;
  std::optional<int32_t> to;
  double factor = 2;
  std::optional<int32_t> count;
  int32_t warmup = 1;
  // Noted sets this flag and the next one. CheckVariable needs to know that the option was given
  // at all, whatever its value, to refuse it when that same parameter varies.
  bool lengthGiven = false;
  bool depthGiven = false;
  std::optional<std::string> jsonFile;
  std::optional<std::string> markdownFile;
  std::optional<std::string> plotFile;
  std::optional<std::string> referenceName;
  // Points to an element of measure.algorithms and owns nothing. It is null without --reference,
  // and Plot then leaves out the ratio panel.
  const SortAlgorithm* reference = nullptr;
};

// The range of each variable when --from and --to leave it out, and the strings of each list when
// the count does not vary.
constexpr int32_t kDefaultRange[][2] = {{1000, 1'000'000}, {10, 1000}, {1, 250}};
constexpr int32_t kDefaultCount = 10'000;

// The enumerator's number picks the row of kDefaultRange, so the rows must follow the order of
// SweepVariable. The variable has to be final by then, hence the call after all options are
// parsed, --vary being free to come after --from.
int32_t From(const SweepSettings& s) {
  return s.from.value_or(kDefaultRange[static_cast<int>(s.variable)][0]);
}
// The default applies even when only --from is given: --vary depth --from 300 leaves 250 here, and
// CompleteSettings refuses the pair.
int32_t To(const SweepSettings& s) { return s.to.value_or(kDefaultRange[static_cast<int>(s.variable)][1]); }

// A decimal number, with a point or, as French writes it, a comma.
double ParseFactor(std::string_view text) {
  std::string value(text);
  // "1,5" becomes "1.5". A text with two commas, such as "1,5,2", becomes "1.5.2", of which
  // std::stod reads three characters out of five, so it is refused below.
  std::replace(value.begin(), value.end(), ',', '.');
  size_t used = 0;
  double factor = 0;
  try {
    // std::stod stops at the first character it cannot use and reports how many it took, so "1.5x"
    // gives 1.5 with used at 3 out of 4.
    factor = std::stod(value, &used);
  } catch (const std::exception&) {
    // std::stod throws when it finds no number or one out of range; a count of 0 makes the test
    // below refuse the text with the same message as other bad factors.
    used = 0;
  }
  // The empty text needs its own test, since used and the size would both be 0. The character test
  // refuses forms that std::stod accepts, such as "1e3", "0x10", "+2" or a leading space.
  if (value.empty() || used != value.size() || !std::isfinite(factor) ||
      value.find_first_not_of("0123456789.") != std::string::npos)
    throw UsageError("facteur invalide " + Quoted(text) + " (--factor) : un nombre décimal, tel 1.5");
  // A well-formed number below the least factor, such as 0.5, still passes here; CompleteSettings
  // applies the minimum.
  return factor;
}

// The parameters --vary takes, as the help lists them.
std::string VariableListHelp() {
  return HelpSection("Paramètres (--vary) :", {{"count", "le nombre de chaînes"},
                                               {"length", "leur longueur, pour les types de longueur fixe"},
                                               {"depth", "la profondeur du tri"}});
}

// Names are compared exactly, through SweepVariableName. A new variable must be added to this
// list, to the message below and to the tables indexed by the enumerator: kDefaultRange and the
// French names and labels further down.
SweepVariable ParseVariable(std::string_view text) {
  for (const SweepVariable v : {SweepVariable::Count, SweepVariable::Length, SweepVariable::Depth})
    if (text == SweepVariableName(v)) return v;
  throw UsageError("paramètre à faire varier inconnu " + Quoted(text) + " (choix : count, length, depth)");
}

// A shared option that also notes that it was given.
OptionSpec Noted(OptionSpec option, bool& given) {
  // The former callback is moved into the lambda before the lambda replaces it. It runs first, so
  // a value it rejects by throwing leaves the flag unset. The flag is held by reference and must
  // outlive the option.
  option.apply = [apply = std::move(option.apply), &given](std::string_view v) {
    apply(v);
    given = true;
  };
  return option;
}

// The callbacks keep references to s, which must therefore outlive the returned vector. They
// handle one option at a time; rules that join several options wait for CompleteSettings, because
// options can come in any order.
std::vector<OptionSpec> Options(const AlgorithmTable& table, SweepSettings& s) {
  // The options shared with other measuring commands are built together, then moved one by one
  // into their place in the list below. Only length and depth are wrapped, by Noted.
  MeasureOptions shared =
      MeasureOptionsFor(table, s.measure,
                        "mesure les N premières chaînes du fichier, une par ligne, lues comme sort les "
                        "lit, pour chaque nombre N jusqu'à M ou jusqu'à toutes celles du fichier",
                        "essais par valeur (3 par défaut)",
                        "graine : l'essai k (échauffements compris, k à partir de 0) de chaque valeur "
                        "trie la liste de graine S + k (sans elle, S vient de l'horloge)",
                        "écrit le CSV dans FICHIER plutôt que sur la sortie standard");
  return {
      std::move(shared.algorithm),
      std::move(shared.kind),
      std::move(shared.input),
      std::move(shared.zeroTerminated),
      {"vary", 0, "P", "le paramètre qui varie, ci-dessous (count par défaut)",
       [&s](std::string_view v) { s.variable = ParseVariable(v); }},
      {"from", 0, "N", "première valeur (count : 1000, length : 10, depth : 1 par défaut)",
       [&s](std::string_view v) { s.from = ParseInt32("from", v); }},
      {"to", 0, "M", "plus grande valeur (count : 1000000, length : 1000, depth : 250 par défaut)",
       [&s](std::string_view v) { s.to = ParseInt32("to", v); }},
      {"factor", 0, "F", "facteur entre deux valeurs successives, décimal, au moins 1.1 (2 par défaut)",
       [&s](std::string_view v) { s.factor = ParseFactor(v); }},
      {"count", 0, "N", "nombre de chaînes quand il ne varie pas (10000 par défaut)",
       [&s](std::string_view v) { s.count = ParseCount(v); }},
      Noted(std::move(shared.length), s.lengthGiven),
      Noted(std::move(shared.depth), s.depthGiven),
      std::move(shared.runs),
      IntegerOption("warmup", "W", "essais d'échauffement, non comptés, à chaque valeur (1 par défaut)",
                    s.warmup),
      std::move(shared.seed),
      std::move(shared.csv),
      FileOption("json", "enregistre chaque essai, les statistiques et les conditions de la mesure en JSON",
                 s.jsonFile),
      FileOption("markdown",
                 "enregistre un tableau par algorithme et les conditions de la mesure en Markdown",
                 s.markdownFile),
      FileOption("plot",
                 "trace le temps par chaîne selon le paramètre qui varie, en échelles logarithmiques, une "
                 "courbe par algorithme (la médiane, et des barres du minimum au maximum), en SVG ou PNG "
                 "selon l'extension (avec gnuplot :\nsudo apt-get install gnuplot-nox)",
                 s.plotFile),
      {"reference", 0, "A",
       "avec --plot, ajoute sous la première courbe le rapport du temps de chaque algorithme à celui "
       "de l'algorithme A, qui doit être parmi ceux de --algorithm",
       [&s](std::string_view v) { s.referenceName = std::string(v); }},
      std::move(shared.help),
      std::move(shared.version),
  };
}

// Refuses a setting of the varied parameter itself, and a variable the lists cannot vary.
void CheckVariable(const SweepSettings& s) {
  // ListKind can give null, in which case the lists have no fixed length to vary; hence the test
  // before the dereference.
  const bool fixedLength = ListKind(s.measure) && ListKind(s.measure)->fixedLength;
  switch (s.variable) {
    case SweepVariable::Count:
      if (s.count) throw UsageError("--count ne va pas avec --vary count : le nombre de chaînes varie");
      break;
    case SweepVariable::Length:
      if (s.lengthGiven) throw UsageError("--length ne va pas avec --vary length : la longueur varie");
      // PlanPoint and Lists dereference ListKind without a test when the length varies, and rely
      // on this refusal.
      if (!fixedLength)
        throw UsageError("--vary length ne sert qu'avec des chaînes aléatoires d'un type de longueur fixe");
      break;
    case SweepVariable::Depth:
      if (s.depthGiven) throw UsageError("--depth ne va pas avec --vary depth : la profondeur varie");
      break;
  }
}

// Turns the name into a pointer. The search covers only the algorithms being measured, because
// RatioPanel needs the reference's own times at each point.
void CheckReference(SweepSettings& s) {
  if (!s.referenceName) return;
  if (!s.plotFile) throw UsageError("--reference ne sert qu'avec --plot");
  const auto& algorithms = s.measure.algorithms;
  const auto found = std::find_if(algorithms.begin(), algorithms.end(),
                                  [&](const SortAlgorithm* a) { return a->name == *s.referenceName; });
  if (found == algorithms.end())
    throw UsageError("l'algorithme de référence " + Quoted(*s.referenceName) + " doit être dans --algorithm");
  s.reference = *found;
}

// The shared settings are completed first, since the checks that follow read the list kind and the
// algorithms from them. Each broken rule throws, so what comes after can rely on 1 <= From <= To.
void CompleteSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                      SweepSettings& s) {
  CompleteMeasureSettings(table, operands, s.measure);
  CheckVariable(s);
  // Values climbs by multiplication: starting from 0 it would stay at 0 and its loop would not
  // end.
  if (From(s) < 1) throw UsageError("la première valeur doit être au moins 1 (--from)");
  if (To(s) < From(s)) throw UsageError("--to doit être au moins égal à --from");
  // Values also needs a factor above 1 to move upwards. Written as a negation, the test would
  // refuse a NaN too, which a plain "less than" would let through.
  if (!(s.factor >= kLeastFactor)) throw UsageError("le facteur doit être au moins 1.1 (--factor)");
  if (s.count && *s.count < 1) throw UsageError("il faut au moins une chaîne (--count)");
  CheckWarmup(s.warmup);
  if (s.plotFile) CheckPlotFile(*s.plotFile);
  CheckReference(s);
}

// N, N×F, N×F², … up to M, each rounded to a whole number and taken once; for a count of a file's
// strings, up to the strings it has, which make the last value when M is beyond them.
std::vector<int32_t> Values(const SweepSettings& s, const ListSource& source) {
  // A file limits the values only when the count varies; with a varying depth, the values have
  // nothing to do with the number of lines.
  const bool ofFile = s.measure.inputFile && s.variable == SweepVariable::Count;
  // With --to 1000000 and a file of 5000 strings, the upper bound becomes 5000.
  const int32_t most = ofFile ? std::min(To(s), source.FileCount()) : To(s);
  if (From(s) > most)
    throw Exception("le fichier " + Quoted(*s.measure.inputFile) + " n'a que " + std::to_string(most) +
                    " chaînes, moins que --from");
  // The check above leaves From at most equal to the bound, so the first value is taken and the
  // list is not empty when back() is read below.
  std::vector<int32_t> values;
  // The running product stays unrounded, so rounding does not build up from one value to the next.
  // From 1 with a factor of 1.5, it goes 1, 1.5, 2.25, 3.375, 5.0625, which gives 1, 2, 3, 5.
  for (double value = From(s); std::llround(value) <= most; value *= s.factor) {
    const auto rounded = static_cast<int32_t>(std::llround(value));
    // The products increase, so equal rounded values are neighbours and comparing with the last
    // one is enough: 1.5 and 2.25 both round to 2, kept once.
    if (values.empty() || rounded != values.back()) values.push_back(rounded);
  }
  // A file of 5000 strings swept from 1000 by 2 gives 1000, 2000, 4000, then 5000 so that the
  // whole file is measured. When the source holds more than M strings, the bound is M and nothing
  // is added.
  if (ofFile && most == source.FileCount() && values.back() < most) values.push_back(most);
  return values;
}

// What one point sorts: its lists, their strings and the depth.
struct PointPlan {
  // The common source, or one made for this point alone when the length varies.
  ListSource source;
  SweepPoint point;
};

// Starts from the fixed settings and replaces the one that varies.
PointPlan PlanPoint(const SweepSettings& s, const ListSource& common, int32_t value) {
  const MeasureSettings& m = s.measure;
  // Only the length is read from this origin, so the seed passed is of no consequence.
  const ListOrigin origin = ListOriginOf(m, 0);
  // The number of sorts per sample and the times are filled in later by MeasurePoint.
  SweepPoint point{s.count.value_or(kDefaultCount), origin.length, m.depth, 1, {}};
  switch (s.variable) {
    case SweepVariable::Count: point.count = value; break;
    case SweepVariable::Depth: point.depth = value; break;
    // Strings of another length need a generator of their own, so this case returns early with a
    // new source instead of the common one.
    case SweepVariable::Length: point.length = value; return {ListSource(ListKind(m)->kind, value), point};
  }
  return {common, point};
}

// How much of the work a point is, as its strings or characters, for the time left to be told.
double Weight(const SweepPoint& point) { return static_cast<double>(point.count) * point.length.value_or(1); }

std::string PointPhase(const SweepSettings& s, const SweepPoint& point, int32_t k) {
  static const char* const kNames[] = {"chaînes", "longueur", "profondeur"};
  const std::string value = std::to_string(point.Value(s.variable));
  const std::string name = kNames[static_cast<int>(s.variable)];
  // Gives "1000 chaînes" for a count, but "longueur 10" or "profondeur 5" for the others.
  const std::string where = s.variable == SweepVariable::Count ? value + " " + name : name + " " + value;
  return where + ", " + TrialPhase(k, s.warmup, s.measure.runs);
}

// The sorts per sample found, the warm-ups, then the counted runs of one point, for every algorithm.
void MeasurePoint(const SweepSettings& s, const PointPlan& plan, int64_t seed, uint64_t stackMargin,
                  Progress& progress, double done, double share, SweepResult& result) {
  const MeasureSettings& m = s.measure;
  const TrialSettings trial{plan.point.depth, Direction::Ascending, false, stackMargin};
  const int32_t count = plan.point.count;
  // The calibration is done once per point, on the list that trial 0 will also use, and its
  // figures then hold for all the trials of the point. sorts[a] belongs to m.algorithms[a].
  const std::vector<int32_t> sorts =
      CalibrateSortsPerSample(trial, m.algorithms, plan.source.ListFor(count, seed));
  // One copy of the point per algorithm, each gathering that algorithm's times.
  std::vector<SweepPoint> points(m.algorithms.size(), plan.point);
  const int32_t trials = s.warmup + m.runs;
  // k counts the warm-ups too, and so does the seed: with one warm-up and three runs, the lists
  // come from S to S + 3 and the counted ones from S + 1 to S + 3.
  for (int32_t k = 0; k < trials; ++k) {
    // Shown before the trial, so it tells the work already finished: with done at 0.25, a share of
    // 0.5 and k at 2 of 4 trials, the progress is 0.5.
    progress.Show(PointPhase(s, plan.point, k), done + share * k / trials);
    const auto results = RunTrial(trial, m.algorithms, plan.source.ListFor(count, seed + k), sorts);
    // The warm-up condition sits in the loop test: a warm-up trial sorts like the others, but its
    // times are not kept.
    for (size_t a = 0; a < results.size() && k >= s.warmup; ++a)
      points[a].nanoseconds.push_back(static_cast<double>(results[a].timing.nanoseconds));
  }
  for (size_t a = 0; a < points.size(); ++a) {
    points[a].sortsPerSample = sorts[a];
    // EmptyResult created one series per algorithm in the same order, which is what makes the
    // index a valid here.
    result.series[a].points.push_back(std::move(points[a]));
  }
}

// The lists, but for the variable: "de 30 caractères, profondeur 250", "de type dna, 10000 par liste".
std::string Lists(const SweepSettings& s) {
  const MeasureSettings& m = s.measure;
  // When the length varies, only the kind is named, as no single length holds for the whole sweep.
  std::string text =
      s.variable == SweepVariable::Length ? "de type " + std::string(ListKind(m)->name) : ListDescription(m);
  if (s.variable != SweepVariable::Count)
    text += ", " + std::to_string(s.count.value_or(kDefaultCount)) + " par liste";
  if (s.variable != SweepVariable::Depth) text += ", profondeur " + std::to_string(m.depth);
  return text;
}

// The factor with the decimals it has, up to two: "2", "1,5", "1,25".
std::string FactorText(double factor) {
  int decimals = 0;
  // The tolerance absorbs binary rounding. For 1.25, neither 1.25 nor 12.5 is whole, so it stops
  // at two decimals; 2 is whole at once and gets none.
  while (decimals < 2 &&
         std::fabs(factor * std::pow(10, decimals) - std::round(factor * std::pow(10, decimals))) > 1e-9)
    ++decimals;
  return FrenchNumber(factor, decimals);
}

// The range is the one asked for, not the last value reached: 1000 to 1000000 by 2 ends at 512000.
std::string Description(const SweepSettings& s, int64_t seed) {
  static const char* const kVaried[] = {"du nombre de chaînes", "de la longueur des chaînes",
                                        "de la profondeur du tri"};
  const MeasureSettings& m = s.measure;
  std::string text = std::string("Balayage ") + kVaried[static_cast<int>(s.variable)] + " de " +
                     std::to_string(From(s)) + " à " + std::to_string(To(s)) + " (facteur " +
                     FactorText(s.factor) + ") : chaînes " + Lists(s);
  text += ", " + std::to_string(m.runs) + " essai" + (m.runs > 1 ? "s" : "") + " (+ " +
          std::to_string(s.warmup) + " d'échauffement) par valeur";
  // Lists taken from a file do not depend on the seed, so it is mentioned only for random ones.
  if (!m.inputFile) text += ", graine " + std::to_string(seed);
  return text + ".";
}

// Prepares all but the points. The series follow the order of m.algorithms, and MeasurePoint,
// TimePanel and RatioPanel all pair the two by index.
SweepResult EmptyResult(const SweepSettings& s, int64_t seed) {
  const MeasureSettings& m = s.measure;
  SweepResult result;
  result.parameters = {ListOriginOf(m, seed),           s.variable, From(s), To(s),   s.factor,
                       s.count.value_or(kDefaultCount), m.depth,    m.runs,  s.warmup};
  // No single length describes the lists here; each point carries its own.
  if (s.variable == SweepVariable::Length) result.parameters.lists.length.reset();
  result.description = Description(s, seed);
  for (const SortAlgorithm* algorithm : m.algorithms)
    result.series.push_back({algorithm->name, ThreadsGiven(*algorithm), {}});
  // Paired with FinishRun in Measure, after the lists have been planned, so that the two calls
  // enclose the trials.
  result.context = StartRun();
  return result;
}

// Every algorithm's runs at every point, in the order of the settings' algorithms.
SweepResult Measure(const SweepSettings& s, const std::vector<PointPlan>& plans, int64_t seed,
                    uint64_t stackMargin) {
  SweepResult result = EmptyResult(s, seed);
  // The weights are summed first so that the shares add up to 1: counts of 1000, 2000 and 4000
  // strings of equal length take 1/7, 2/7 and 4/7. When the depth varies, the points weigh the
  // same.
  double work = 0;
  for (const PointPlan& plan : plans) work += Weight(plan.point);
  Progress progress;
  double done = 0;
  for (const PointPlan& plan : plans) {
    const double share = Weight(plan.point) / work;
    MeasurePoint(s, plan, seed, stackMargin, progress, done, share, result);
    done += share;
  }
  progress.Clear();
  FinishRun(result.context);
  return result;
}

// The collation behind an algorithm that uses one, so that the plot says which.
std::string CurveTitle(const SortAlgorithm& algorithm) {
  // Called with a null locale, setlocale only reports the current setting and changes nothing.
  if (algorithm.ordering == Ordering::SystemCollation)
    return algorithm.name + " (collation " + std::setlocale(LC_COLLATE, nullptr) + ")";
  if (algorithm.ordering != Ordering::Collation) return algorithm.name;
  const std::string locale = UserCollationLocale();
  // An empty locale name is shown as "C", so that the parentheses are not left blank.
  return algorithm.name + " (collation " + (locale.empty() ? "C" : locale) + ")";
}

// What the x axis shows, by the variable.
const char* AxisLabel(SweepVariable variable) {
  static const char* const kLabels[] = {"Nombre de chaînes", "Longueur des chaînes (caractères)",
                                        "Profondeur du tri"};
  return kLabels[static_cast<int>(variable)];
}

// Times are divided by the number of strings, so that points with different counts can be
// compared: a median of 2000000 ns for 10000 strings is drawn at 200. Each point gets one range,
// from the fastest trial to the slowest.
Panel TimePanel(const SweepSettings& s, const SweepResult& result) {
  Panel panel{"Temps par chaîne (ns)", {}};
  for (size_t a = 0; a < result.series.size(); ++a) {
    Curve curve{CurveTitle(*s.measure.algorithms[a]), {}};
    for (const SweepPoint& point : result.series[a].points) {
      const Summary summary = Summarize(point.nanoseconds);
      const double x = point.Value(s.variable);
      curve.points.emplace_back(x, summary.median / point.count);
      curve.ranges.emplace_back(summary.minimum / point.count, summary.maximum / point.count);
    }
    panel.curves.push_back(std::move(curve));
  }
  return panel;
}

// To be called only when s.reference is set, since it is dereferenced for the title.
Panel RatioPanel(const SweepSettings& s, const SweepResult& result) {
  const auto& algorithms = s.measure.algorithms;
  // The reference's position among the algorithms is also that of its series. CheckReference took
  // the pointer from this same list, so the search finds it.
  const size_t reference =
      static_cast<size_t>(std::find(algorithms.begin(), algorithms.end(), s.reference) - algorithms.begin());
  Panel panel{"Temps / temps de " + s.reference->name, {}};
  for (size_t a = 0; a < result.series.size(); ++a) {
    Curve curve{CurveTitle(*algorithms[a]), {}};
    const std::vector<SweepPoint>& points = result.series[a].points;
    for (size_t i = 0; i < points.size(); ++i) {
      // Point i stands for the same value in each series, so both medians cover the same number of
      // strings and need no division by it.
      const double base = Median(result.series[reference].points[i].nanoseconds);
      const double median = Median(points[i].nanoseconds);
      // A zero median would give a division by zero or a ratio of 0, which a logarithmic scale
      // cannot show; the point is left out. The reference's own curve stays at 1.
      if (base > 0 && median > 0) curve.points.emplace_back(points[i].Value(s.variable), median / base);
    }
    panel.curves.push_back(std::move(curve));
  }
  return panel;
}

void Plot(PlotFile& plot, const SweepSettings& s, const SweepResult& result) {
  const int32_t runs = s.measure.runs;
  const std::string title = "Temps de tri par chaîne : chaînes " + Lists(s) + ", médiane de " +
                            std::to_string(runs) + " essai" + (runs > 1 ? "s" : "") + " (barres : min … max)";
  PlotSpec spec{title, AxisLabel(s.variable), {TimePanel(s, result)}};
  // Added after the time panel, so the ratios come second, under the times.
  if (s.reference) spec.panels.push_back(RatioPanel(s, result));
  plot.Draw(spec);
}

// A report the command was asked for: where it goes and in which format.
struct SweepReport {
  ReportFile file;
  std::unique_ptr<SweepReporter> reporter;
};

// Covers only reports that go to a file; without --csv, RunSweepCommand writes the CSV to standard
// output itself.
std::vector<SweepReport> Reports(const SweepSettings& s) {
  std::vector<SweepReport> reports;
  if (s.measure.csvFile)
    reports.push_back({{"--csv", *s.measure.csvFile}, std::make_unique<CsvSweepReporter>()});
  if (s.jsonFile) reports.push_back({{"--json", *s.jsonFile}, std::make_unique<JsonSweepReporter>()});
  if (s.markdownFile) {
    reports.push_back({{"--markdown", *s.markdownFile},
                       std::make_unique<MarkdownSweepReporter>("Balayage (ombrelis-cli sweep)")});
  }
  return reports;
}

std::vector<PointPlan> Plans(const SweepSettings& s, const ListSource& source) {
  std::vector<PointPlan> plans;
  // Values come in increasing order and there is at least one, which the use of plans.back() below
  // depends on.
  for (const int32_t value : Values(s, source)) plans.push_back(PlanPoint(s, source, value));
  // The largest lists are the last point's.
  plans.back().source.EnsureRoomForTrials(plans.back().point.count);
  return plans;
}

}  // namespace

// Everything that can be refused early comes before the trials: options, shared file names, lists,
// then outputs. Reports and the plot are written once all the measurements are in.
int RunSweepCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  SweepSettings s;
  const std::vector<OptionSpec> options = Options(configuration.algorithms, s);
  // ParseOptions runs its callbacks on s and returns the operands before CompleteSettings starts,
  // so the checks see every option given.
  CompleteSettings(configuration.algorithms, ParseOptions(arguments, options), s);
  if (s.measure.help) {
    std::cout << HelpText(
        kHelpHead, options,
        {VariableListHelp(), AlgorithmListHelp(configuration.algorithms), DataKindListHelp()});
    return 0;
  }
  if (s.measure.version) return PrintVersion();
  // Comes before the trials and the plot, because system collation and the locale named by
  // CurveTitle depend on it.
  CollateAsTheEnvironmentSays();
  const std::vector<SweepReport> reports = Reports(s);
  std::vector<ReportFile> files;
  for (const SweepReport& report : reports) files.push_back(report.file);
  if (s.plotFile) files.push_back({"--plot", *s.plotFile});
  // The plot file is compared along with the reports, before an output is opened on any of these
  // names.
  RefuseSharedReportFiles(s.measure, files);
  KeepAllocatorMemoryBetweenTrials();
  // One string beyond M tells whether the file ends at M, which then makes the last count.
  const int64_t most =
      s.variable == SweepVariable::Count ? int64_t{To(s)} + 1 : s.count.value_or(kDefaultCount);
  // The limit is held in 64 bits because --to 2147483647 plus one does not fit in an int32_t.
  const ListSource source = MakeListSource(s.measure, most);
  // Planned before the outputs are opened, so a file with fewer strings than --from stops the
  // command first.
  const std::vector<PointPlan> plans = Plans(s, source);
  // Every output is made ready before the first trial, so that none is found wanting at the end.
  std::vector<std::unique_ptr<OutputFile>> outputs;
  // outputs[k] belongs to reports[k]; the writing loop at the end relies on the two lists staying
  // in step.
  for (const SweepReport& report : reports) outputs.push_back(std::make_unique<OutputFile>(report.file.name));
  std::optional<PlotFile> plot;
  if (s.plotFile) plot.emplace(*s.plotFile);
  // Chosen once for the whole sweep and recorded in the result, so that a run without --seed can
  // be repeated with the seed it reports.
  const int64_t seed = s.measure.seed ? *s.measure.seed : SeedFromClock();
  const SweepResult result = Measure(s, plans, seed, configuration.stackMargin);
  if (!s.measure.csvFile) {
    CsvSweepReporter().Report(result, std::cout);
    std::cout.flush();
  }
  for (size_t k = 0; k < reports.size(); ++k) {
    reports[k].reporter->Report(result, outputs[k]->Stream());
    outputs[k]->Close();
  }
  if (plot) Plot(*plot, s, result);
  return 0;
}

}  // namespace ombrelis
