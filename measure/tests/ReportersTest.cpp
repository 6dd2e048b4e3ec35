/*
 * Checks the text that the Markdown, CSV and JSON reporters write for benchmarks and sweeps.
 * Results are built by hand, with the fixed context kContext, so that each expected figure can be
 * worked out on paper and no sort or clock takes part. Benchmarks go through Measured and then
 * Reported, which returns the reporter's output as a string; sweeps are filled in field by field
 * and written to a stream in the test itself. Markdown is compared by whole lines, CSV by rows or
 * their beginnings and ends, and JSON after parsing.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "measure/Reporters.h"

using namespace ombrelis;

namespace {

// A run on 4 of a machine's 8 processors, its load rising while it ran.
const RunContext kContext{{"Processeur X", 4, 8, 16'000'000'000, "Linux 6.1 x86_64", "madvise"},
                          {"0.1.0", "GCC 12", "-O2 -Wall", "Release"},
                          "2027-01-01T10:00:00+01:00",
                          "2027-01-01T10:00:05+01:00",
                          LoadAverage{0.5, 0.25, 0.75},
                          LoadAverage{1, 0.5, 0.75}};

// A measurement of the algorithms' runs, timed in nanoseconds, in the context above.
BenchResult Measured(std::string description,
                     const std::vector<std::pair<std::string, std::vector<int64_t>>>& runs) {
  // Fields not set here keep their defaults, which the expected rows rely on: a count of 0, one
  // thread and one sort per sample, for instance.
  BenchResult result;
  result.description = std::move(description);
  for (const auto& [name, nanoseconds] : runs) {
    AlgorithmRuns algorithm{name, {}};
    // Milliseconds are cut to whole ones: 20'000'000 ns give 20, while 1500 ns give 0, as the CSV
    // rows below expect.
    for (const int64_t ns : nanoseconds)
      algorithm.timings.push_back({ns, static_cast<int32_t>(ns / 1'000'000)});
    result.algorithms.push_back(std::move(algorithm));
  }
  result.context = kContext;
  return result;
}

// The reporter's type is named by the caller; the arguments are deduced and go to its constructor,
// so that reporters with and without a title share this helper.
template <typename Reporter, typename... Arguments>
std::string Reported(const BenchResult& result, Arguments... arguments) {
  std::ostringstream out;
  Reporter(arguments...).Report(result, out);
  return out.str();
}

std::string Markdown(const std::string& title, const BenchResult& result) {
  return Reported<MarkdownBenchReporter>(result, title);
}

// Only text ended by a line break counts as a line: a last piece without one is left out. A break
// inside a quoted CSV field splits its row in two here.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The whole line must match, so a missing column or a trailing space fails where a search for part
// of the text would pass.
bool HasLine(const std::string& text, const std::string& line) {
  const auto lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The uncertainty's two significant digits set the decimals of both numbers: 0.281 becomes 0,28
// and 2.5555 becomes 2,56. With no uncertainty the value has two decimals.
TEST(ReportersTest, RatioTextWithAndWithoutUncertainty) {
  EXPECT_EQ(RatioText({2.5555, 0.281}), "2,56 ± 0,28");
  EXPECT_EQ(RatioText({12.0, std::nullopt}), "12,00");
}

TEST(ReportersTest, MarkdownTableComparesEveryMedianWithTheFastest) {
  // b's median is twice a's; both have a relative median uncertainty of 1.2533 × 1.4826 / √3 / 11
  // = 0.097527, so the ratio's is 2 × √2 × 0.097527 = 0.2758.
  const std::string report =
      Markdown("Mesure", Measured("1000 chaînes.", {{"b", {20'000'000, 22'000'000, 24'000'000}},
                                                    {"a", {10'000'000, 11'000'000, 12'000'000}}}));
  EXPECT_TRUE(report.starts_with("# Mesure\n\n1000 chaînes.\n\n")) << report;
  EXPECT_TRUE(HasLine(report, "|---|---:|---:|---:|---:|---:|")) << report;
  // Each row's times with the two significant digits of its standard deviation.
  EXPECT_TRUE(HasLine(report,
                      "| `b` | 22,0 ms ± 2,0 ms | 22,0 ms | 20,0 ms … 24,0 ms | 0 sur 3 | "
                      "2,00 ± 0,28 |"))
      << report;
  // The fastest algorithm is the reference, so its ratio is a bare 1 without uncertainty, although
  // it comes second in the table.
  EXPECT_TRUE(HasLine(report, "| `a` | 11,0 ms ± 1,0 ms | 11,0 ms | 10,0 ms … 12,0 ms | 0 sur 3 | 1 |"))
      << report;
  // Both series stay just under the noise limit: deviations of 2 on 22 and 1 on 11 are 9.1 % of
  // the mean, below kLargeSpread's 10 %, and no value is an outlier. Slightly wider times would
  // bring the warning.
  EXPECT_EQ(report.find("Attention"), std::string::npos) << report;
  EXPECT_NE(report.find("score z modifié"), std::string::npos) << report;
  // These lines show kContext's values as a reader sees them: memory in decimal gigabytes
  // (16'000'000'000 bytes are 16,0 Go) and loads with a decimal comma and two decimals.
  for (const char* line : {"## Conditions", "- Processeurs : 4 autorisés pour le processus sur 8 présents",
                           "- Fils d'exécution donnés à chaque algorithme : `b` 1, `a` 1",
                           "- Début : 2027-01-01T10:00:00+01:00 ; fin : 2027-01-01T10:00:05+01:00",
                           "- Charge moyenne du système (1, 5 et 15 minutes) : avant 0,50 0,25 0,75 ; après "
                           "1,00 0,50 0,75",
                           "- Système : Linux 6.1 x86_64", "- Processeur : Processeur X",
                           "- Mémoire : 16,0 Go", "- Pages énormes transparentes : madvise",
                           "- Compilateur : GCC 12 ; options : `-O2 -Wall` ; compilation Release",
                           "- Version d'ombrelis-cli : 0.1.0"})
    EXPECT_TRUE(HasLine(report, line)) << line << "\n" << report;
}

TEST(ReportersTest, MarkdownSaysHowManySortsEachRunTimedOnlyWhenSeveral) {
  BenchResult result = Measured("", {{"a", {5000, 5100}}, {"b", {4'000'000, 4'100'000}}});
  EXPECT_EQ(Markdown("M", result).find("Tris de copies fraîches"), std::string::npos);
  // One algorithm with several sorts per sample is enough for the line to appear, and it then
  // names every algorithm, b's single sort included.
  result.algorithms[0].sortsPerSample = 268;
  EXPECT_TRUE(HasLine(Markdown("M", result),
                      "Tris de copies fraîches chronométrés ensemble à chaque essai (les temps sont ceux "
                      "d'un tri) : `a` 268, `b` 1."))
      << Markdown("M", result);
}

TEST(ReportersTest, SweepReportsGiveEveryPointsSpreadAndTheConditions) {
  SweepResult sweep;
  // The length varies, so the list has none of its own: the points carry it, 10 and then 10 × 1.5
  // = 15.
  sweep.parameters = {
      {"dna", std::nullopt, std::nullopt, 3}, SweepVariable::Length, 10, 20, 1.5, 100, 250, 3, 1};
  sweep.description = "Balayage.";
  sweep.series = {
      {"ombrelis", 1, {{100, 10, 250, 40, {1000, 1200, 1500}}, {100, 15, 250, 1, {2000, 2000, 2600}}}}};
  sweep.context = kContext;
  std::ostringstream markdown;
  MarkdownSweepReporter("Balayage").Report(sweep, markdown);
  // The median of 1000, 1200 and 1500 is 1200; the distances from it, 200, 0 and 300, have a
  // median of 200, hence 0,20 µs. Over 100 strings, 1200 ns make 12 ns each.
  EXPECT_TRUE(HasLine(markdown.str(), "| 10 | 1,20 µs | 1,00 µs … 1,50 µs | 0,20 µs | 12 ns | 40 |"))
      << markdown.str();
  // Two of the three times equal the median, so the median distance is 0 despite the 2600 ns run;
  // only the range shows that run.
  EXPECT_TRUE(HasLine(markdown.str(), "| 15 | 2,00 µs | 2,00 µs … 2,60 µs | 0,00 µs | 20 ns | 1 |"))
      << markdown.str();
  EXPECT_TRUE(HasLine(markdown.str(), "- Fils d'exécution donnés à chaque algorithme : `ombrelis` 1"));
  std::ostringstream text;
  JsonSweepReporter().Report(sweep, text);
  // Parsing first makes the test independent of the JSON's spacing and key order, and fails by an
  // exception if the text is malformed.
  const nlohmann::json json = nlohmann::json::parse(text.str());
  EXPECT_EQ(json.at("parameters").at("vary"), "length");
  EXPECT_EQ(json.at("parameters").at("factor"), 1.5);
  EXPECT_EQ(json.at("parameters").at("count"), 100);
  EXPECT_FALSE(json.at("parameters").contains("length")) << "the length varies";
  // The same point as the first Markdown row, in plain nanoseconds: JSON keeps the numbers
  // unrounded and leaves units to the key names.
  const nlohmann::json& point = json.at("series").at(0).at("points").at(0);
  EXPECT_EQ(point.at("length"), 10);
  EXPECT_EQ(point.at("sorts_per_sample"), 40);
  EXPECT_EQ(point.at("median_ns"), 1200.0);
  EXPECT_EQ(point.at("min_ns"), 1000.0);
  EXPECT_EQ(point.at("max_ns"), 1500.0);
  EXPECT_EQ(point.at("mad_ns"), 200.0);
  EXPECT_EQ(json.at("machine").at("cores"), 4);
  EXPECT_EQ(json.at("run").at("load_average_after").at(0), 1.0);
}

// Four of agité's five times are equal, so the median absolute deviation is 0 and the mean
// deviation stands in: 20 ms / 5 = 4 ms. The slow run scores 20 / (1.253314 × 4) = 3.99, above
// kOutlierScore. With one fewer 10 ms run it would score 3.19 and not count as an outlier. In
// calme every score is 0.
TEST(ReportersTest, MarkdownReportWarnsOfANoisySeries) {
  const std::string report = Markdown(
      "Mesure", Measured("", {{"calme", {10'000'000, 10'000'000, 10'000'000}},
                              {"agité", {10'000'000, 10'000'000, 10'000'000, 10'000'000, 30'000'000}}}));
  EXPECT_NE(report.find("\n> `agité` : Attention : 1 valeur aberrante sur 5"), std::string::npos) << report;
  EXPECT_EQ(report.find("`calme` : Attention"), std::string::npos) << report;
}

TEST(ReportersTest, CsvQuotesTheFieldsThatHoldCommasQuotesOrLineBreaks) {
  BenchResult bench = Measured("", {{"ombrelis", {1500}}});
  // A comma and quotes in one field: the field is quoted as a whole and each quote within it is
  // doubled.
  bench.parameters.lists.input = "mes \"données\", v2.txt";
  bench.parameters.depth = 250;
  bench.context.machine.cpu = "Proc, 3 GHz";
  // The columns that end every row, shared by both reports below. Only the processor's name holds
  // a comma and needs quotes; of each load average, the one-minute figure alone is written, with a
  // decimal point.
  const std::string context =
      "\"Proc, 3 GHz\",4,8,16000000000,Linux 6.1 x86_64,madvise,GCC 12,-O2 -Wall,Release,0.1.0,"
      "2027-01-01T10:00:00+01:00,2027-01-01T10:00:05+01:00,0.5,1";
  const std::vector<std::string> lines = Lines(Reported<CsvBenchReporter>(bench));
  EXPECT_EQ(lines.at(0),
            "algorithm,run,count,length,depth,direction,seed,nanoseconds,milliseconds,peak_memory_bytes,kind,"
            "input,threads,sorts_per_sample,cpu,cores,processors_present,memory_bytes,kernel,"
            "transparent_hugepages,compiler,compiler_flags,build_type,version,started,finished,load_before,"
            "load_after");
  // Empty fields stand for what the run does not have: a length, a seed and a kind of list.
  EXPECT_EQ(lines.at(1), "ombrelis,1,0,,250,1,,1500,0,0,,\"mes \"\"données\"\", v2.txt\",1,1," + context);

  SweepResult sweep;
  sweep.parameters.lists = {"", std::nullopt, "a\nb.txt", std::nullopt};
  sweep.parameters.runs = 3;
  // The median is 2000 ns, so 2000 / 10 strings = 200 ns each; the distances 1000, 0 and 500 give
  // a median deviation of 500.
  sweep.series = {{"ombrelis", 2, {{10, std::nullopt, 5, 4, {1000, 2000, 2500}}}}};
  sweep.context = bench.context;
  std::ostringstream out;
  CsvSweepReporter().Report(sweep, out);
  EXPECT_EQ(Lines(out.str()).at(0),
            "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input,min_ns,max_ns,mad_ns,"
            "warmup,vary,threads,sorts_per_sample,cpu,cores,processors_present,memory_bytes,kernel,"
            "transparent_hugepages,compiler,compiler_flags,build_type,version,started,finished,load_before,"
            "load_after");
  // The input's line break lies inside quotes and stays as it is, so Lines would cut this row; the
  // end of the whole text is compared instead.
  EXPECT_TRUE(out.str().ends_with("\nombrelis,10,,5,3,,2000,200,,\"a\nb.txt\",1000,2500,500,0,count,2,4," +
                                  context + "\n"))
      << out.str();
}

TEST(ReportersTest, EachRunOfRandomListsCarriesItsSeedAndNoneOfAFile) {
  BenchResult random = Measured("", {{"ombrelis", {1000, 2000}}});
  random.parameters.lists = {"dna", 30, std::nullopt, 7};
  // Warm-up trials use up the first seeds: from seed 7 they take 7 and 8, so the two timed runs
  // report 9 and 10. Each can then be repeated from the seed in its row.
  random.parameters.warmup = 2;
  const std::vector<std::string> lines = Lines(Reported<CsvBenchReporter>(random));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].starts_with("ombrelis,1,0,30,0,1,9,1000,")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("ombrelis,2,0,30,0,1,10,2000,")) << lines[2];
  EXPECT_NE(lines[2].find(",dna,,1,1,"), std::string::npos) << lines[2];

  BenchResult file = random;
  // A list read from a file has no seed to report, so the column stays empty even though the
  // warm-up count is still 2.
  file.parameters.lists = {"", std::nullopt, "f.txt", std::nullopt};
  EXPECT_TRUE(Lines(Reported<CsvBenchReporter>(file)).at(1).starts_with("ombrelis,1,0,,0,1,,1000,"));
}

TEST(ReportersTest, JsonKeepsTheNamesAndReplacesBytesThatAreNotUtf8) {
  BenchResult bench = Measured("", {{"ombrelis", {1000}}, {"std-sort", {500}}});
  bench.parameters.lists.input = "l'\"entrée\"\\\n.txt";
  // The byte 0xFF cannot occur in UTF-8. The report must still be valid JSON, so it becomes
  // U+FFFD, whose UTF-8 bytes are EF BF BD.
  bench.context.machine.cpu = "Proc\xff";
  const nlohmann::json json = nlohmann::json::parse(Reported<JsonBenchReporter>(bench));
  EXPECT_EQ(json.at("parameters").at("input"), "l'\"entrée\"\\\n.txt");
  EXPECT_EQ(json.at("machine").at("cpu"), "Proc\xEF\xBF\xBD");
  EXPECT_FALSE(json.at("algorithms").at(0).at("runs").at(0).contains("seed"));
  // The comparison names the algorithm with the lower median, 500 ns against 1000, hence a ratio
  // of 2. One run each gives no spread to estimate from, so the uncertainty is null, not 0.
  EXPECT_EQ(json.at("comparison").at(0).at("faster"), "std-sort");
  EXPECT_EQ(json.at("comparison").at(0).at("ratio_of_medians"), 2.0);
  EXPECT_TRUE(json.at("comparison").at(0).at("uncertainty").is_null());
}

TEST(ReportersTest, ReportsOfNoAlgorithmAndOfNoMedianHaveTheirHeadingsAlone) {
  const BenchResult none = Measured("Rien.", {});
  const std::string markdown = Markdown("Mesure", none);
  EXPECT_EQ(markdown.find("|---"), std::string::npos) << markdown;
  EXPECT_TRUE(HasLine(markdown, "- Processeurs : 4 autorisés pour le processus sur 8 présents"));
  // The single line is the header: a CSV without runs still names its columns.
  EXPECT_EQ(Lines(Reported<CsvBenchReporter>(none)).size(), 1u);
  const nlohmann::json json = nlohmann::json::parse(Reported<JsonBenchReporter>(none));
  // Both arrays must be present and empty: at throws when a key is missing.
  EXPECT_TRUE(json.at("algorithms").empty() && json.at("comparison").empty()) << json;

  // Here an algorithm is present but has no point, so no median exists and no row may be written
  // for it.
  SweepResult empty;
  empty.series = {{"ombrelis", 1, {}}};
  std::ostringstream out;
  CsvSweepReporter().Report(empty, out);
  EXPECT_EQ(Lines(out.str()).size(), 1u) << out.str();
}

}  // namespace
