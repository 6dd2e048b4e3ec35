// bench's text for people: the summary first, --quiet, times in the unit that suits them with the
// digits their spread makes significant, and lists too quick for one sort per sample.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

// The lines of the runs: "ombrelis essai 2/3 : … ; mesure précise : 7,00 µs".
size_t RunLines(const std::string& out) {
  // Both marks are needed: the summary's "par essai" line holds " essai " too, but it gives no
  // precise measurement.
  const std::vector<std::string> lines = Lines(out);
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find(" essai ") != std::string::npos && l.find(" ; mesure précise : ") != std::string::npos;
  }));
}

// "11,2 µs" as its number and its unit.
std::pair<std::string, std::string> NumberAndUnit(const std::string& text) {
  // The cut is at the last space, so spaces that group the digits of a number stay with it: "1
  // 234,5 ns" gives "1 234,5" and "ns". Without a space both halves are the whole text, as npos +
  // 1 wraps round to 0.
  const size_t space = text.rfind(' ');
  return {text.substr(0, space), text.substr(space + 1)};
}

// The significant digits of a French number: "0,056" has 2, "11,2" has 3.
size_t SignificantDigits(std::string number) {
  // Leading zeros do not count but trailing ones do. "0,056" becomes "0056", whose first other
  // digit is at 2, so it has 4 - 2 = 2 digits; "1,0" becomes "10" and has 2 as well. A number made
  // of zeros alone has none.
  number.erase(std::remove_if(number.begin(), number.end(), [](char c) { return c == ',' || c == ' '; }),
               number.end());
  const size_t first = number.find_first_not_of('0');
  return first == std::string::npos ? 0 : number.size() - first;
}

TEST_F(CliTest, QuietPrintsTheSummaryAloneAndOtherwiseItComesFirst) {
  // Two algorithms at three runs each give the six run lines expected without --quiet; they also
  // give two medians and a single ratio.
  const std::vector<std::string> arguments = {
      "bench", "--algorithm", "ombrelis,std-sort", "--count", "300", "--runs", "3", "--seed", "2"};
  for (const char* quiet : {"--quiet", "-q"}) {
    std::vector<std::string> quieter = arguments;
    quieter.push_back(quiet);
    const Outcome outcome = Cli(quieter);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(RunLines(outcome.out), 0u) << outcome.out;
    EXPECT_EQ(outcome.out.find("Essais :"), std::string::npos) << outcome.out;
    EXPECT_EQ(Occurrences(outcome.out, "  médiane "), 2u) << outcome.out;
    EXPECT_EQ(Occurrences(outcome.out, "× plus rapide que"), 1u) << outcome.out;
  }
  const Outcome loud = Cli(arguments);
  ASSERT_EQ(loud.status, 0) << loud.err;
  EXPECT_EQ(RunLines(loud.out), 6u) << loud.out;
  const size_t runs = loud.out.find("\nEssais :\n");
  ASSERT_NE(runs, std::string::npos) << loud.out;
  // rfind takes the last ratio, so the summary must be complete, not merely begun, before the
  // heading of the runs.
  EXPECT_GT(runs, loud.out.rfind("× plus rapide que")) << loud.out;
  EXPECT_EQ(RunLines(loud.out.substr(0, runs)), 0u) << "no run's line before the summary";
}

TEST_F(CliTest, TimesHaveTheirUnitAndTheDigitsTheirSpreadAllows) {
  struct UnitCase {
    std::string count;
    std::string length;
    std::vector<std::string> units;  // those the median may be in
  };
  // The machine's speed decides the exact time, so each case accepts two neighbouring units; the
  // two lists are far enough apart in size that they share none.
  const UnitCase cases[] = {
      {"20", "10", {"ns", "µs"}},
      {"300000", "20", {"ms", "s"}},
  };
  for (const UnitCase& c : cases) {
    const Outcome outcome = Cli({"bench", "--count", c.count, "--length", c.length, "--runs", "5", "-q"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // "  moyenne     11,2 µs ± 1,0 µs (écart type)"
    const std::vector<std::string> lines = Lines(outcome.out);
    const std::string head = "  moyenne     ", tail = " (écart type)";
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(head); });
    ASSERT_NE(line, lines.end()) << outcome.out;
    ASSERT_TRUE(line->ends_with(tail)) << *line;
    const std::string both = line->substr(head.size(), line->size() - head.size() - tail.size());
    const size_t plusMinus = both.find(" ± ");
    ASSERT_NE(plusMinus, std::string::npos) << *line;
    const auto [meanText, meanUnit] = NumberAndUnit(both.substr(0, plusMinus));
    // The separator " ± " takes four bytes in UTF-8, not three: a space, two bytes for the sign, a
    // space.
    const auto [deviationText, unit] = NumberAndUnit(both.substr(plusMinus + 4));
    const std::string found = *line;
    EXPECT_NE(std::find(c.units.begin(), c.units.end(), meanUnit), c.units.end()) << found;
    EXPECT_EQ(meanUnit, unit) << "one unit for the value and its deviation: " << found;
    const auto decimals = [](const std::string& n) {
      const size_t comma = n.find(',');
      return comma == std::string::npos ? size_t{0} : n.size() - comma - 1;
    };
    // Two significant digits of the deviation, unless the clock's nanosecond stops them first.
    const size_t places = decimals(deviationText);
    // One nanosecond is the last place each unit may show: 0 decimals in ns, 3 in µs, 6 in ms, 9
    // in s. A deviation of "0,004 µs" has a single significant digit and still passes, as a second
    // one would be a fraction of a nanosecond.
    const bool atTheNanosecond = (unit == "ns" && places == 0) || (unit == "µs" && places == 3) ||
                                 (unit == "ms" && places == 6) || (unit == "s" && places == 9);
    const size_t digits = SignificantDigits(deviationText);
    EXPECT_TRUE(digits == 2 || (atTheNanosecond && digits < 2)) << found;
    // The mean stops at the decimal where its deviation stops: "11,2 µs" goes with "1,0 µs", never
    // with "1 µs".
    EXPECT_EQ(decimals(meanText), decimals(deviationText)) << found;
  }
}

TEST_F(CliTest, AListTooQuickToTimeOnceIsSortedSeveralTimesPerRunAndSaysSo) {
  const Outcome small = Cli({"bench", "--count", "50", "--length", "8", "--runs", "3", "--check", "-q",
                             "--json", Path("small.json")});
  ASSERT_EQ(small.status, 0) << small.err;
  const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("small.json")));
  // The number depends on the machine, so it is read from the JSON and then looked for in the
  // text: the two reports have to agree on it.
  const int sorts = json.at("algorithms").at(0).at("sorts_per_sample");
  EXPECT_GT(sorts, 1);
  EXPECT_NE(small.out.find("  par essai   " + std::to_string(sorts) +
                           " tris de copies fraîches chronométrés ensemble ; temps d'un tri\n"),
            std::string::npos)
      << small.out;
  // Each run's time is that of one sort: a sample lasts the shortest sample, 1 ms, or more.
  for (const nlohmann::json& run : json.at("algorithms").at(0).at("runs"))
    EXPECT_GE(run.at("nanoseconds").get<double>() * sorts, 0.5e6) << run;
  EXPECT_NE(small.out.find("Vérification : toutes les sorties"), std::string::npos);

  const Outcome large = Cli(
      {"bench", "--count", "200000", "--length", "20", "--runs", "1", "-q", "--json", Path("large.json")});
  ASSERT_EQ(large.status, 0) << large.err;
  // A sort of 200,000 strings lasts long enough to be a sample by itself, so the line about
  // grouped sorts must be absent.
  EXPECT_EQ(nlohmann::json::parse(ReadFile(Path("large.json"))).at("algorithms").at(0).at("sorts_per_sample"),
            1);
  EXPECT_EQ(large.out.find("  par essai "), std::string::npos) << large.out;
}

TEST_F(CliTest, ACheckFindsAFaultInASampleOfSeveralSorts) {
  // Without a warm-up the first output checked is that of run 1, which the message has to name.
  const Outcome outcome = Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "faulty-order", "--check",
                                                     "--count", "20", "--warmup", "0", "--runs", "2"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("vérification échouée pour faulty-order, essai 1"), std::string::npos)
      << outcome.err;
}

}  // namespace
