#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "measure/Reporters.h"

using namespace ombrelis;

namespace {

const MachineDescription kMachine{"Processeur X", 4, "GCC 12", "Release"};

// A measurement of the algorithms' runs, timed in nanoseconds, on the machine above.
BenchResult Measured(std::string description,
                     const std::vector<std::pair<std::string, std::vector<int64_t>>>& runs) {
  BenchResult result;
  result.description = std::move(description);
  for (const auto& [name, nanoseconds] : runs) {
    AlgorithmRuns algorithm{name, {}};
    for (const int64_t ns : nanoseconds)
      algorithm.timings.push_back({ns, static_cast<int32_t>(ns / 1'000'000)});
    result.algorithms.push_back(std::move(algorithm));
  }
  result.context = {kMachine};
  return result;
}

template <typename Reporter, typename... Arguments>
std::string Reported(const BenchResult& result, Arguments... arguments) {
  std::ostringstream out;
  Reporter(arguments...).Report(result, out);
  return out.str();
}

std::string Markdown(const std::string& title, const BenchResult& result) {
  return Reported<MarkdownBenchReporter>(result, title);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  const auto lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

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
  EXPECT_TRUE(HasLine(report,
                      "| `b` | 22,000 ms ± 2,000 ms | 22,000 ms | 20,000 ms … 24,000 ms | 0 sur 3 | "
                      "2,00 ± 0,28 |"))
      << report;
  EXPECT_TRUE(
      HasLine(report, "| `a` | 11,000 ms ± 1,000 ms | 11,000 ms | 10,000 ms … 12,000 ms | 0 sur 3 | 1 |"))
      << report;
  EXPECT_EQ(report.find("Attention"), std::string::npos) << report;
  EXPECT_NE(report.find("score z modifié"), std::string::npos) << report;
  EXPECT_TRUE(HasLine(report, "Machine : Processeur X, 4 processeurs ; GCC 12 ; compilation Release."))
      << report;
}

TEST(ReportersTest, MarkdownReportWarnsOfANoisySeries) {
  const std::string report = Markdown(
      "Mesure", Measured("", {{"calme", {10'000'000, 10'000'000, 10'000'000}},
                              {"agité", {10'000'000, 10'000'000, 10'000'000, 10'000'000, 30'000'000}}}));
  EXPECT_NE(report.find("\n> `agité` : Attention : 1 valeur aberrante sur 5"), std::string::npos) << report;
  EXPECT_EQ(report.find("`calme` : Attention"), std::string::npos) << report;
}

TEST(ReportersTest, CsvQuotesTheFieldsThatHoldCommasQuotesOrLineBreaks) {
  BenchResult bench = Measured("", {{"ombrelis", {1500}}});
  bench.parameters.lists.input = "mes \"données\", v2.txt";
  bench.parameters.depth = 250;
  bench.context.machine.cpu = "Proc, 3 GHz";
  EXPECT_EQ(
      Lines(Reported<CsvBenchReporter>(bench)).at(1),
      "ombrelis,1,0,,250,1,,1500,0,0,\"Proc, 3 GHz\",4,GCC 12,Release,,\"mes \"\"données\"\", v2.txt\"");

  const SweepResult sweep{{"", std::nullopt, "a\nb.txt", std::nullopt}, 5, 3, {{"ombrelis", {{10, 2000}}}}};
  std::ostringstream out;
  CsvSweepReporter().Report(sweep, out);
  EXPECT_EQ(out.str(),
            "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input\n"
            "ombrelis,10,,5,3,,2000,200,,\"a\nb.txt\"\n");
}

TEST(ReportersTest, EachRunOfRandomListsCarriesItsSeedAndNoneOfAFile) {
  BenchResult random = Measured("", {{"ombrelis", {1000, 2000}}});
  random.parameters.lists = {"dna", 30, std::nullopt, 7};
  random.parameters.warmup = 2;
  const std::vector<std::string> lines = Lines(Reported<CsvBenchReporter>(random));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].starts_with("ombrelis,1,0,30,0,1,9,1000,")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("ombrelis,2,0,30,0,1,10,2000,")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(",dna,")) << lines[2];

  BenchResult file = random;
  file.parameters.lists = {"", std::nullopt, "f.txt", std::nullopt};
  EXPECT_TRUE(Lines(Reported<CsvBenchReporter>(file)).at(1).starts_with("ombrelis,1,0,,0,1,,1000,"));
}

TEST(ReportersTest, JsonKeepsTheNamesAndReplacesBytesThatAreNotUtf8) {
  BenchResult bench = Measured("", {{"ombrelis", {1000}}, {"std-sort", {500}}});
  bench.parameters.lists.input = "l'\"entrée\"\\\n.txt";
  bench.context.machine.cpu = "Proc\xff";
  const nlohmann::json json = nlohmann::json::parse(Reported<JsonBenchReporter>(bench));
  EXPECT_EQ(json.at("parameters").at("input"), "l'\"entrée\"\\\n.txt");
  EXPECT_EQ(json.at("machine").at("cpu"), "Proc\xEF\xBF\xBD");
  EXPECT_FALSE(json.at("algorithms").at(0).at("runs").at(0).contains("seed"));
  EXPECT_EQ(json.at("comparison").at(0).at("faster"), "std-sort");
  EXPECT_EQ(json.at("comparison").at(0).at("ratio_of_medians"), 2.0);
  EXPECT_TRUE(json.at("comparison").at(0).at("uncertainty").is_null());
}

TEST(ReportersTest, ReportsOfNoAlgorithmAndOfNoMedianHaveTheirHeadingsAlone) {
  const BenchResult none = Measured("Rien.", {});
  const std::string markdown = Markdown("Mesure", none);
  EXPECT_EQ(markdown.find("|---"), std::string::npos) << markdown;
  EXPECT_TRUE(HasLine(markdown, "Machine : Processeur X, 4 processeurs ; GCC 12 ; compilation Release."));
  EXPECT_EQ(Lines(Reported<CsvBenchReporter>(none)).size(), 1u);
  const nlohmann::json json = nlohmann::json::parse(Reported<JsonBenchReporter>(none));
  EXPECT_TRUE(json.at("algorithms").empty() && json.at("comparison").empty()) << json;

  const SweepResult empty{{"letters", 250, std::nullopt, 1}, 250, 3, {{"ombrelis", {}}}};
  std::ostringstream out;
  CsvSweepReporter().Report(empty, out);
  EXPECT_EQ(out.str(), "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input\n");
}

}  // namespace
