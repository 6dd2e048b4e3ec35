// sweep as rich as bench: warm-ups, the spread of every point, JSON and Markdown reports, a decimal
// factor, and a sweep over the strings' length or the sort's depth as well as their count.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

using Json = nlohmann::json;

// The value of each CSV line's column, from the header's names (the columns before the context hold
// no comma here).
std::vector<std::string> Column(const std::string& csv, const std::string& name) {
  // An empty output makes at(0) throw, which fails the calling test instead of reading past the
  // end.
  const std::vector<std::string> lines = Lines(csv);
  const std::vector<std::string> header = Fields(lines.at(0));
  // An unknown name yields header.size(), one past the last column, so the at() below throws for a
  // row of the header's width rather than returning a neighbouring value.
  const size_t at = static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  std::vector<std::string> values;
  // The result has one entry per data row, in output order, so columns taken from the same output
  // can be compared index by index.
  for (size_t i = 1; i < lines.size(); ++i) values.push_back(Fields(lines[i]).at(at));
  return values;
}

TEST_F(CliTest, SweepWithADecimalFactorReportsEveryPointsSpreadInEveryFormat) {
  const Outcome outcome = Cli({"sweep",
                               "--algorithm",
                               "ombrelis,std-sort",
                               "--from",
                               "100",
                               "--to",
                               "400",
                               "--factor",
                               "1.5",
                               "--runs",
                               "3",
                               "--warmup",
                               "1",
                               "--length",
                               "20",
                               "--seed",
                               "2",
                               "--json",
                               Path("s.json"),
                               "--markdown",
                               Path("s.md"),
                               "--plot",
                               Path("s.svg")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // 100 × 1.5^k, rounded: 100, 150, 225, 338 (337.5), and 506 is beyond 400.
  EXPECT_EQ(Column(outcome.out, "count"),
            (std::vector<std::string>{"100", "150", "225", "338", "100", "150", "225", "338"}));
  // Eight rows: two algorithms with four counts each.
  EXPECT_EQ(Column(outcome.out, "warmup"), std::vector<std::string>(8, "1"));
  const std::vector<std::string> medians = Column(outcome.out, "median_ns");
  const std::vector<std::string> lows = Column(outcome.out, "min_ns"), highs = Column(outcome.out, "max_ns");
  // The three columns come from the same output, so index i is the same point in each of them.
  for (size_t i = 0; i < medians.size(); ++i) {
    EXPECT_LE(std::stod(lows[i]), std::stod(medians[i]));
    EXPECT_LE(std::stod(medians[i]), std::stod(highs[i]));
  }
  // The JSON report must agree with the CSV on standard output; parse throws on malformed text,
  // which fails the test too.
  const Json json = Json::parse(ReadFile(Path("s.json")));
  EXPECT_EQ(json.at("command"), "sweep");
  // The factor is stored as a number with a point here, whereas the Markdown text below writes it
  // the French way, 1,5.
  EXPECT_EQ(json.at("parameters").at("factor"), 1.5);
  EXPECT_EQ(json.at("parameters").at("vary"), "count");
  EXPECT_EQ(json.at("parameters").at("warmup"), 1);
  EXPECT_TRUE(json.contains("machine") && json.contains("run") && json.contains("compiler_flags"));
  // The CSV's eight rows appear here as two series, one per algorithm, with four points each.
  ASSERT_EQ(json.at("series").size(), 2u);
  for (const Json& series : json.at("series")) {
    ASSERT_EQ(series.at("points").size(), 4u);
    for (const Json& point : series.at("points")) {
      // Only the three measured runs are listed: the warm-up run asked for by --warmup 1 is not
      // among the samples, otherwise there would be four.
      EXPECT_EQ(point.at("nanoseconds").size(), 3u) << point;
      EXPECT_LE(point.at("min_ns").get<double>(), point.at("median_ns").get<double>());
      EXPECT_LE(point.at("median_ns").get<double>(), point.at("max_ns").get<double>());
      // The MAD is a median of absolute deviations, so it can be zero when runs agree but never
      // negative.
      EXPECT_GE(point.at("mad_ns").get<double>(), 0.0);
    }
  }
  const std::string markdown = ReadFile(Path("s.md"));
  // The opening sentence restates the command line, with the depth of 250 that was not passed; the
  // warm-up is counted apart from the 3 runs.
  EXPECT_TRUE(
      markdown.starts_with("# Balayage (ombrelis-cli sweep)\n\nBalayage du nombre de chaînes de 100 à "
                           "400 (facteur 1,5) : chaînes de 20 caractères, profondeur 250, 3 essais (+ 1 "
                           "d'échauffement) par valeur, graine 2.\n"))
      << markdown;
  // Each algorithm has its own section, and the first column of its table bears the name of the
  // varied parameter, here count.
  EXPECT_NE(
      markdown.find(
          "## `std-sort`\n\n| count | médiane | min … max | MAD | par chaîne (médiane) | tris par essai |"),
      std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("## Conditions"), std::string::npos);
  const std::string svg = ReadFile(Path("s.svg"));
  // The bars drawn around each median run from min to max, and the caption must say so.
  EXPECT_NE(svg.find("chaînes de 20 caractères, profondeur 250, médiane de 3 essais (barres : min … max)"),
            std::string::npos)
      << svg.substr(0, 2000);
}

TEST_F(CliTest, SweepVariesTheLengthOrTheDepth) {
  // No --factor is given, so the values double: 10, 20, 40, with the upper bound included. The
  // count, now fixed, comes from --count.
  const Outcome length = Cli({"sweep", "--vary", "length", "--from", "10", "--to", "40", "--count", "300",
                              "--runs", "1", "--kind", "dna", "--json", Path("l.json")});
  ASSERT_EQ(length.status, 0) << length.err;
  // Three rows in all also show that sweep runs a single algorithm when --algorithm is absent.
  EXPECT_EQ(Column(length.out, "length"), (std::vector<std::string>{"10", "20", "40"}));
  EXPECT_EQ(Column(length.out, "count"), std::vector<std::string>(3, "300"));
  EXPECT_EQ(Column(length.out, "vary"), std::vector<std::string>(3, "length"));
  const Json json = Json::parse(ReadFile(Path("l.json")));
  EXPECT_EQ(json.at("parameters").at("vary"), "length");
  // Index 2 is the last of the three points, and its length is a JSON number, not a string.
  EXPECT_EQ(json.at("series").at(0).at("points").at(2).at("length"), 40);

  // Multiplying by 3 gives 1, 3, 9, and 9 is kept because --to is inclusive. The length is not
  // passed and stays at 250 throughout.
  const Outcome depth = Cli({"sweep", "--vary", "depth", "--from", "1", "--to", "9", "--factor", "3",
                             "--count", "200", "--runs", "1"});
  ASSERT_EQ(depth.status, 0) << depth.err;
  EXPECT_EQ(Column(depth.out, "depth"), (std::vector<std::string>{"1", "3", "9"}));
  EXPECT_EQ(Column(depth.out, "length"), std::vector<std::string>(3, "250"));
}

TEST_F(CliTest, SweepRefusesFactorsAndVariablesItCannotUse) {
  // The file exists and has lines, so the --input case below is refused because of --vary length
  // and not for want of a readable file.
  WriteFile(Path("lines"), "a\nb\n");
  // A factor can fail in two ways: 1.05 is a well-formed number below the minimum of 1.1, while
  // 1e1, a word or an empty value is not accepted as a number at all. The parameter being varied
  // cannot also be fixed by its own option, so each --vary value is tried with its counterpart.
  const ErrorCase cases[] = {
      {{"--factor", "1.05"}, 2, "le facteur doit être au moins 1.1 (--factor)"},
      {{"--factor", "1e1"}, 2, "facteur invalide « 1e1 »"},
      {{"--factor", "deux"}, 2, "facteur invalide « deux »"},
      {{"--factor", ""}, 2, "facteur invalide"},
      {{"--vary", "width"}, 2, "paramètre à faire varier inconnu « width » (choix : count, length, depth)"},
      {{"--vary", "count", "--count", "5"}, 2, "--count ne va pas avec --vary count"},
      {{"--vary", "length", "--length", "5"}, 2, "--length ne va pas avec --vary length"},
      {{"--vary", "depth", "--depth", "5"}, 2, "--depth ne va pas avec --vary depth"},
      {{"--vary", "length", "--kind", "words"}, 2, "--vary length ne sert qu'avec des chaînes aléatoires"},
      {{"--vary", "length", "--input", Path("lines")},
       2,
       "--vary length ne sert qu'avec des chaînes aléatoires"},
      {{"--vary", "depth", "--count", "0"}, 2, "il faut au moins une chaîne (--count)"},
      {{"--warmup", "-1"}, 2, "ne peut pas être négatif"},
  };
  for (const ErrorCase& c : cases) {
    // Every case starts from the same command, with the announced algorithm, so that a trial begun
    // before the refusal would show on standard error.
    std::vector<std::string> arguments = {"sweep", "--algorithm=announced"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // The refusal must come before the first sort, not after part of the sweep has been measured.
    EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  }
  // A decimal comma is read as the point it stands for.
  const Outcome comma = Cli({"sweep", "--from", "10", "--to", "12", "--factor", "1,2", "--runs", "1"});
  ASSERT_EQ(comma.status, 0) << comma.err;
  // 10 × 1.2 = 12 falls exactly on the upper bound and is kept; the next value, 14.4, is beyond
  // it. Had the comma cut the number down to 1, the factor would have been refused as below 1.1.
  EXPECT_EQ(Column(comma.out, "count"), (std::vector<std::string>{"10", "12"}));
}

}  // namespace
