// ombrelis-cli sweep: its series of medians, its plot and its inputs.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

TEST_F(CliTest, SweepWritesMediansAndDrawsThem) {
  const fs::path plot = Path("l'allure \"finale\".svg");  // quotes in the name reach gnuplot intact
  // --depth, --warmup, --kind and --vary are not given, so the row checks below also pin the
  // values sweep then uses: 250, 1, letters and count.
  const Outcome outcome =
      Cli({"sweep", "--algorithm", "ombrelis,std-sort", "--from", "100", "--to", "500", "--factor", "2",
           "--length", "30", "--runs", "2", "--seed", "1", "--plot", plot});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> csv = Lines(outcome.out);
  // The count starts at 100 and doubles while it stays within --to: 100, 200, 400, as 800 is past
  // 500. Two algorithms with three counts give six rows, and the header is the seventh line.
  // Stopping here on another size also keeps expected[i - 1] within its six entries.
  ASSERT_EQ(csv.size(), 7u) << outcome.out;
  EXPECT_TRUE(
      csv[0].starts_with("algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input,"
                         "min_ns,max_ns,mad_ns,warmup,vary,threads,sorts_per_sample,"))
      << csv[0];
  const char* const expected[][2] = {{"ombrelis", "100"}, {"ombrelis", "200"}, {"ombrelis", "400"},
                                     {"std-sort", "100"}, {"std-sort", "200"}, {"std-sort", "400"}};
  // Row 0 is the header, so data row i matches expected[i - 1]; rows are grouped by algorithm,
  // then ordered by count.
  for (size_t i = 1; i < csv.size(); ++i) {
    const std::vector<std::string> fields = Fields(csv[i]);
    // The input file is empty for random lists; the spread and the context follow it.
    ASSERT_GE(fields.size(), 17u) << csv[i];
    EXPECT_EQ(fields[8], "letters");
    EXPECT_EQ(fields[9], "");
    EXPECT_TRUE(IsNumber(fields[10]) && IsNumber(fields[11]) && IsNumber(fields[12])) << csv[i];
    EXPECT_LE(std::stod(fields[10]), std::stod(fields[6])) << "min ≤ median: " << csv[i];
    EXPECT_GE(std::stod(fields[11]), std::stod(fields[6])) << "max ≥ median: " << csv[i];
    EXPECT_EQ(fields[13] + "," + fields[14], "1,count") << csv[i];
    EXPECT_EQ(fields[0], expected[i - 1][0]);
    EXPECT_EQ(fields[1], expected[i - 1][1]);
    EXPECT_EQ(fields[2] + "," + fields[3] + "," + fields[4] + "," + fields[5], "30,250,2,1");
    // Timings differ from one run to the next, so only their form is checked, along with the order
    // min ≤ median ≤ max above.
    EXPECT_TRUE(IsNumber(fields[6]) && IsNumber(fields[7])) << csv[i];
  }
  const std::string svg = ReadFile(plot);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("std-sort"), std::string::npos);
}

TEST_F(CliTest, SweepTitlesCannotSmuggleGnuplotCommands) {
  const fs::path witness = Path("witness");
  // The locale value holds a line break followed by a gnuplot command. Copied as it stands into a
  // script, its second line would run touch and create the witness file.
  const Outcome outcome = Cli({"sweep", "--algorithm", "quicksort", "--from", "10", "--to", "20", "--runs",
                               "1", "--plot", Path("t.svg")},
                              "", {"LC_ALL=fr_FR.UTF-8\nsystem 'touch " + witness.string() + "'\n"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The picture must exist as well: without it, a missing witness could simply mean that gnuplot
  // never ran.
  EXPECT_NE(ReadFile(Path("t.svg")).find("<svg"), std::string::npos);
  EXPECT_FALSE(fs::exists(witness));
}

TEST_F(CliTest, SweepWithoutGnuplotSaysHowToInstallItBeforeAnyTrial) {
  // The earlier content serves as a marker: it survives only if sweep looks for gnuplot before it
  // opens the --csv file for writing.
  WriteFile(Path("m.csv"), "previous\n");
  // PATH is reduced to one folder in which this test puts no program, so gnuplot cannot be found
  // through it.
  const Outcome outcome = Run(OMBRELIS_CLI_TESTING,
                              {"sweep", "--algorithm", "announced", "--from", "10", "--to", "20", "--runs",
                               "1", "--csv", Path("m.csv"), "--plot", Path("m.png")},
                              "", {"PATH=" + Path("empty").string()});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("sudo apt-get install gnuplot-nox"), std::string::npos) << outcome.err;
  // The announced algorithm belongs to the testing executable; a missing announcement is how the
  // test tells that no trial began.
  EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadFile(Path("m.csv")), "previous\n");
  EXPECT_FALSE(fs::exists(Path("m.png")));
}

TEST_F(CliTest, SweepRefusesAnUnwritablePlotBeforeAnyTrial) {
  const fs::path folder = Path("locked");
  fs::create_directories(folder);
  const std::pair<fs::path, std::string> cases[] = {
      {Path("no/such/folder/p.svg"), "impossible d'écrire"},
      {folder / "p.svg", "impossible d'écrire"},
  };
  // Without the write permission, no file can be created in the folder, although it can still be
  // listed and entered. The first case does not depend on this, since its parent folder does not
  // exist.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  for (const auto& [plot, message] : cases) {
    if (plot.parent_path() == folder && geteuid() == 0) continue;  // root writes anywhere
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, {"sweep", "--algorithm", "announced", "--from", "10",
                                                       "--to", "20", "--runs", "1", "--plot", plot});
    // An unusable plot path ends with status 2, whereas the missing gnuplot of the previous test
    // ends with 1.
    EXPECT_EQ(outcome.status, 2) << plot;
    EXPECT_EQ(outcome.out, "") << "nothing on standard output, neither the CSV nor the picture";
    EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  }
  // The checks in the loop are EXPECT, which do not leave the function, so the permissions are
  // restored even after a failed case.
  fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(CliTest, SweepOfAFileTakesItsGrowingFirstLinesAndPlotsTheRatio) {
  std::string text;
  // 37 and 50 share no factor, so the 50 lines are the numbers 0 to 49, once each and out of
  // order: 0, 37, 24, 11, 48…
  for (int i = 0; i < 50; ++i) text += std::to_string((i * 37) % 50) + "\n";
  WriteFile(Path("lines"), text);
  const Outcome outcome =
      Cli({"sweep", "--input", Path("lines"), "--algorithm", "ombrelis,std-sort", "--from", "10", "--to",
           "1000", "--factor", "2", "--runs", "1", "--reference", "std-sort", "--plot", Path("p.svg")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> csv = Lines(outcome.out);
  // Two algorithms with four counts each, plus the header.
  ASSERT_EQ(csv.size(), 9u) << outcome.out;
  // Doubling from 10 gives 10, 20, 40, then 80, which is more than the file holds. The last point
  // is therefore the whole file, 50 lines, even though --to asks for 1000.
  const char* const counts[] = {"10", "20", "40", "50"};
  for (size_t i = 1; i < csv.size(); ++i) {
    const std::vector<std::string> fields = Fields(csv[i]);
    ASSERT_GE(fields.size(), 17u) << csv[i];
    // The four counts start again with the second algorithm: row 5 gives (5 - 1) % 4 = 0, hence
    // 10.
    EXPECT_EQ(fields[1], counts[(i - 1) % 4]) << csv[i];
    EXPECT_EQ(fields[2], "") << "no length of its own";
    EXPECT_EQ(fields[9], Path("lines").string());
  }
  const std::string svg = ReadFile(Path("p.svg"));
  // With --reference, the plot shows each time divided by that of std-sort, and its label says so.
  EXPECT_NE(svg.find("Temps / temps de std-sort"), std::string::npos);
  EXPECT_NE(svg.find("de « " + Path("lines").string() + " »"), std::string::npos);
  // A reference is refused when no algorithm list is given, and likewise below when the list does
  // not contain it and no plot is requested.
  EXPECT_EQ(Cli({"sweep", "--reference", "std-sort", "--plot", Path("q.svg")}).status, 2);
  EXPECT_EQ(Cli({"sweep", "--algorithm", "ombrelis", "--reference", "std-sort"}).status, 2);
}

}  // namespace
