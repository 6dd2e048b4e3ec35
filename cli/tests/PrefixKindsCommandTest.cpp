// The data kinds of long shared prefixes and of one repeated line, through every command that takes
// --kind: generate writes them, bench and sweep sort them with every algorithm, each help names them.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

// The two literals join into a single --algorithm argument, so the comma closing the first must
// stay, or two names would run together.
const char* const kEveryAlgorithm =
    "ombrelis,quicksort,std-sort,std-stable-sort,multikey-quicksort,ombrelis-parallel,boost-string-sort,"
    "std-sort-parallel,locale-sort";

TEST_F(CliTest, GenerateWritesLongPrefixesWithTailsOfAAndBAndIdenticalLines) {
  const Outcome prefixes =
      Cli({"generate", "--kind", "long-prefix", "--count", "200", "--length", "60", "--seed", "5"});
  ASSERT_EQ(prefixes.status, 0) << prefixes.err;
  const std::vector<std::string> lines = Lines(prefixes.out);
  ASSERT_EQ(lines.size(), 200u);
  std::vector<std::string> tails;
  for (const std::string& line : lines) {
    // This must stop the test on a wrong length, since substr(40) below throws when a line has
    // fewer than 40 characters.
    ASSERT_EQ(line.size(), 60u) << line;
    // A length of 60 less a tail of 20 leaves 40 characters that every line shares.
    EXPECT_EQ(line.substr(0, 40), lines.front().substr(0, 40));
    EXPECT_EQ(line.find_first_not_of("ab", 40), std::string::npos) << line;
    tails.push_back(line.substr(40));
  }
  // std::unique drops only neighbouring duplicates, so the tails must be sorted before they are
  // counted. Among 200 lines there are 19,900 pairs, or about 0.02 expected matches over 2^20
  // tails, which leaves 190 a wide margin.
  std::sort(tails.begin(), tails.end());
  // 2^20 tails for 200 lines: nearly all differ.
  EXPECT_GT(std::unique(tails.begin(), tails.end()) - tails.begin(), 190);

  const Outcome identical =
      Cli({"generate", "--kind", "identical", "--count", "50", "--length", "40", "--seed", "5"});
  ASSERT_EQ(identical.status, 0) << identical.err;
  const std::vector<std::string> copies = Lines(identical.out);
  ASSERT_EQ(copies.size(), 50u);
  EXPECT_EQ(copies.front().size(), 40u);
  EXPECT_EQ(std::count(copies.begin(), copies.end(), copies.front()), 50);
  // One line from another seed is enough to show that the seed chooses the repeated string.
  EXPECT_NE(Cli({"generate", "--kind", "identical", "--count", "1", "--length", "40", "--seed", "6"}).out,
            copies.front() + "\n");
}

// Depth past the length, so that the tails decide, and below it, so that whole lists tie.
TEST_F(CliTest, BenchChecksEveryAlgorithmOnLongPrefixesAndIdenticalLines) {
  for (const char* kind : {"long-prefix", "identical"}) {
    // With --length 300 the shared prefix is 280 characters: depth 400 reaches the tails, while
    // depth 150 stops inside the prefix. The first list spells out its type so that the loop can
    // deduce it; the second converts to it.
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"--depth=400"}, {"--depth=150", "--descending"}}) {
      std::vector<std::string> arguments = {"bench",   "--kind",   kind,       "--algorithm", kEveryAlgorithm,
                                            "--count", "3000",     "--length", "300",         "--runs",
                                            "1",       "--warmup", "0",        "--check"};
      arguments.insert(arguments.end(), order.begin(), order.end());
      const Outcome outcome = Cli(arguments);
      EXPECT_EQ(outcome.status, 0) << kind << " " << order.front() << outcome.err;
      // Status 0 alone would not show that --check compared the outputs, so its message is looked
      // for too.
      EXPECT_NE(outcome.out.find("Vérification : toutes les sorties"), std::string::npos) << kind;
    }
  }
}

TEST_F(CliTest, SweepMeasuresTheNewKindsUnderTheirNames) {
  for (const char* kind : {"long-prefix", "identical"}) {
    const Outcome outcome = Cli({"sweep", "--kind", kind, "--algorithm", "ombrelis-parallel", "--from", "100",
                                 "--to", "200", "--length", "100", "--runs", "1", "--seed", "1"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> csv = Lines(outcome.out);
    // A header and one row for each of the two sizes, 100 and 200; the loop starts at 1 to skip
    // the header.
    ASSERT_EQ(csv.size(), 3u) << outcome.out;
    // The kind is the ninth column, so adding a column before it means changing this index.
    for (size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(Fields(csv[i]).at(8), kind) << csv[i];
  }
}

TEST_F(CliTest, EveryCommandThatTakesAKindDescribesTheNewOnes) {
  for (const char* command : {"generate", "bench", "sweep"}) {
    const Outcome help = Cli({command, "--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    // The leading line feed and the exact spacing tie the match to a whole help line, so
    // realigning the help's columns also means updating these strings.
    EXPECT_NE(help.out.find("\n  long-prefix    un préfixe commun, puis 20 lettres a ou b au hasard\n"),
              std::string::npos)
        << command << help.out;
    EXPECT_NE(help.out.find("\n  identical      une seule chaîne, répétée\n"), std::string::npos) << command;
  }
}

}  // namespace
