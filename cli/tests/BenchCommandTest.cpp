// ombrelis-cli bench: its trials, statistics, checks, inputs and reports.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

// ---------------------------------------------------------------------------------------- bench

const char* const kByteOrderAlgorithms = "ombrelis,std-sort,std-stable-sort,multikey-quicksort";
// A hand-kept list of nine names: an algorithm missing from it escapes the check tests below that
// pass this constant, so a new one has to be added here by hand.
const char* const kEveryAlgorithm =
    "ombrelis,quicksort,std-sort,std-stable-sort,multikey-quicksort,ombrelis-parallel,boost-string-sort,"
    "std-sort-parallel,locale-sort";

// Four algorithms with three timed runs each give 12 measurements, and the counts asserted below
// follow from these two numbers: one summary per algorithm, three ratios between four algorithms,
// and 12 runs in each report. Changing --runs, --warmup, --seed or the list means recomputing
// them.
TEST_F(CliTest, BenchPrintsTheStatisticsThenTheWindowsLineForEveryRun) {
  const Outcome outcome = Cli({"bench",
                               "--algorithm",
                               kByteOrderAlgorithms,
                               "--count",
                               "300",
                               "--length",
                               "20",
                               "--depth",
                               "5",
                               "--runs",
                               "3",
                               "--warmup",
                               "2",
                               "--seed",
                               "11",
                               "--check",
                               "--json",
                               Path("runs.json"),
                               "--csv",
                               Path("runs.csv")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "") << "no progress when standard error is not a terminal";
  // The name typed after --algorithm beside the label shown to the reader. A run's line carries
  // both, the name at its start and the label after "triés par".
  const std::pair<const char*, const char*> algorithms[] = {{"ombrelis", "Ombrelis"},
                                                            {"std-sort", "std::sort"},
                                                            {"std-stable-sort", "std::stable_sort"},
                                                            {"multikey-quicksort", "Multikey QuickSort"}};
  const std::vector<std::string> lines = Lines(outcome.out);
  for (const auto& [name, label] : algorithms) {
    for (int run = 1; run <= 3; ++run) {
      // The s suffix makes the first sum a std::string; name alone is a const char*, which cannot
      // be added to another literal. 6000 is 300 strings times 20 characters, and with name
      // "std-sort" and run 2 the text starts "std-sort essai 2/3 : 300 x 20".
      const std::string start = name + " essai "s + std::to_string(run) +
                                "/3 : 300 x 20 caractères = 6000 triés par " + label + " en ";
      const auto line = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.starts_with(start); });
      // Fatal rather than EXPECT, since the checks that follow dereference line, which would be
      // the end iterator when no line matched.
      ASSERT_NE(line, lines.end()) << start << "\n" << outcome.out;
      EXPECT_NE(line->find(" ms (Hors affichage du résultat) ; mesure précise : "), std::string::npos)
          << *line;
      // The precise time in the unit that suits it.
      EXPECT_TRUE(line->ends_with(" ns") || line->ends_with(" µs") || line->ends_with(" ms") ||
                  line->ends_with(" s"))
          << *line;
      // Every run's line after the statistics and the comparison, which come first.
      EXPECT_GT(outcome.out.find(*line), outcome.out.rfind("× plus rapide que")) << outcome.out;
    }
  }
  // One per algorithm. The leading spaces are part of the text searched for, so only the indented
  // label of a summary counts, not the word elsewhere in a sentence.
  EXPECT_EQ(Occurrences(outcome.out, "  médiane "), 4u);
  // Each mean with its deviation, and each of the three ratios with its uncertainty.
  EXPECT_EQ(Occurrences(outcome.out, " ± "), 7u);
  // Four again: the outlier line is expected for each algorithm, whether or not its runs had
  // outliers, so the count does not depend on how noisy the machine is.
  EXPECT_EQ(Occurrences(outcome.out, "  aberrantes  "), 4u);
  EXPECT_EQ(Occurrences(outcome.out, "chaînes/s ; "), 4u);
  EXPECT_EQ(Occurrences(outcome.out, "× plus rapide que"), 3u);
  EXPECT_NE(outcome.out.find("Vérification : toutes les sorties"), std::string::npos);

  // The JSON report must echo the parameters as numbers: comparing with 300 would fail if the
  // count had been written as the text "300".
  const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("runs.json")));
  const nlohmann::json& parameters = json.at("parameters");
  EXPECT_EQ(parameters.at("count"), 300);
  EXPECT_EQ(parameters.at("length"), 20);
  EXPECT_EQ(parameters.at("depth"), 5);
  EXPECT_EQ(parameters.at("seed"), 11);
  EXPECT_TRUE(json.at("machine").contains("cpu") && json.at("machine").contains("cores"));
  EXPECT_TRUE(json.contains("compiler") && json.contains("build_type"));
  ASSERT_EQ(json.at("algorithms").size(), 4u);
  // Summed over all the algorithms, so one total covers both the number of entries and the
  // presence of a time in each of them.
  size_t timedRuns = 0;
  for (const nlohmann::json& algorithm : json.at("algorithms")) {
    EXPECT_TRUE(algorithm.contains("median_ns"));
    // contains gives a bool, which adds 1 for a run with a time and 0 for one without; a run
    // lacking its time lowers the total below 12 instead of throwing.
    for (const nlohmann::json& run : algorithm.at("runs")) timedRuns += run.contains("nanoseconds");
    // The runs after two warm-ups sort the lists of seeds 13, 14 and 15.
    EXPECT_EQ(algorithm.at("runs").at(0).at("seed"), 13);
  }
  EXPECT_EQ(timedRuns, 12u);
  const std::vector<std::string> csv = Lines(ReadFile(Path("runs.csv")));
  // A header and then one row for each of the 12 timed runs. Warm-ups have no row: with them there
  // would be 4 x 5 + 1 = 21 lines. Fatal because csv[0] and csv[1] are read next.
  ASSERT_EQ(csv.size(), 13u);
  EXPECT_TRUE(csv[0].starts_with("algorithm,run,count,length,depth,direction,seed,nanoseconds,"));
  // In the header's order: run 1, count 300, length 20, depth 5, direction 1 for the ascending
  // default, and seed 13, which is 11 plus the two warm-ups.
  EXPECT_TRUE(csv[1].starts_with("ombrelis,1,300,20,5,1,13,"));
}

// Six runs of the nine algorithms, three locales by two directions, with --check comparing each
// output. The exit status is enough here, because a failed check ends with status 1, as
// BenchCheckCatchesAWrongResult shows.
TEST_F(CliTest, BenchCheckPassesForEveryAlgorithmBothWays) {
  // LC_ALL overrides the other locale variables, so the environment the tests were started from
  // has no influence. The three values cover plain byte order, a multibyte encoding and a
  // single-byte one.
  for (const char* locale : {"LC_ALL=C", "LC_ALL=fr_FR.UTF-8", "LC_ALL=fr_FR.ISO-8859-1"}) {
    // Each variant is a single word with its value attached, so it fits one place in the argument
    // list. Depth 3 on strings of 6 characters lets different strings be equal on the depth, which
    // puts the order of equal strings under the check as well.
    for (const char* direction : {"--depth=3", "--descending"}) {
      const Outcome outcome = Cli({"bench", "--algorithm", kEveryAlgorithm, "--count", "2000", "--length",
                                   "6", direction, "--runs", "2", "--check"},
                                  "", {locale});
      EXPECT_EQ(outcome.status, 0) << locale << direction << outcome.err;
    }
  }
}

// French takes the singular for one run, so the header and the algorithm's summary are both
// examined. The zero warm-ups are part of the expected header too.
TEST_F(CliTest, OneRunIsCountedInTheSingular) {
  const Outcome outcome = Cli({"bench", "--count", "10", "--runs", "1", "--warmup", "0", "--seed", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("1 essai (+ 0 d'échauffement)")) << outcome.out;
  EXPECT_NE(outcome.out.find("Ombrelis (ombrelis), 1 essai :\n"), std::string::npos) << outcome.out;
  // Searched in the whole output, to catch a plural in a line the two checks above do not look at.
  // The other numbers of this command must therefore not produce "1 essais" by accident, as a
  // count of 11 runs would.
  EXPECT_EQ(outcome.out.find("1 essais"), std::string::npos) << outcome.out;
}

// The faulty algorithms are asked of the OMBRELIS_CLI_TESTING program, hence Run with its path
// instead of Cli. Each case breaks one rule of the check: the order, the set of strings kept, and
// the input order of equal strings.
TEST_F(CliTest, BenchCheckCatchesAWrongResult) {
  // The first case fails in warm-up 1, so warm-ups are checked like timed runs, and a correct
  // algorithm placed before the faulty one does not hide it. The second turns warm-ups off so that
  // the fault has to appear in timed run 1. The third compares one character only, so that strings
  // equal on the depth exist among the 100.
  const ErrorCase cases[] = {
      {{"--algorithm", "ombrelis,faulty-order"},
       1,
       "vérification échouée pour faulty-order, échauffement 1 : chaînes 1 et 2 dans le désordre"},
      {{"--algorithm", "faulty-loss", "--warmup", "0"},
       1,
       "vérification échouée pour faulty-loss, essai 1 : la sortie ne contient pas exactement les chaînes de "
       "l'entrée"},
      {{"--algorithm", "faulty-stability", "--depth", "1"},
       1,
       "égales sur la profondeur mais pas dans leur ordre d'entrée"},
  };
  for (const ErrorCase& c : cases) {
    // Shared by the three cases and placed first; each case then appends its own options, which
    // must not repeat these.
    std::vector<std::string> arguments = {"bench", "--check", "--count", "100"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // Without --check the same faults go unnoticed.
  EXPECT_EQ(Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "faulty-order", "--count", "100"}).status, 0);
}

// ------------------------------------------------------------- data kinds, files and reports

TEST_F(CliTest, BenchInputTakesTheLinesOfAFileAsSortReadsThem) {
  // A file's bytes, the options added for it, and what bench must report: the number of strings
  // and the sum of their lengths, terminators left out.
  struct InputCase {
    std::string bytes;
    std::vector<std::string> extra;
    int32_t strings;
    int64_t characters;
  };
  // In the first case the strings are "b\r", "", "a\0c", "  x" and "last", of 2, 0, 3, 3 and 4
  // characters, so 5 strings and 12 characters. The s suffix matters wherever a NUL occurs: built
  // from a plain literal, the string would stop at the first NUL. A final line feed ends the last
  // string and does not open an empty one, so "one\ntwo\n" holds two. The --count cases keep file
  // order: "c" and "bb" make 3 characters, and asking for 9 of 3 lines gives 3.
  const InputCase cases[] = {
      // A carriage return and a NUL belong to their strings; an empty line is a string; the last
      // string needs no terminator.
      {"b\r\n\na\0c\n  x\nlast"s, {}, 5, 2 + 0 + 3 + 3 + 4},
      {"one\ntwo\n", {}, 2, 6},
      {"", {}, 0, 0},
      {"\n\n\n", {}, 3, 0},
      // NUL-terminated, a line feed inside a string.
      {"a\nb\0c\0"s, {"-z"}, 2, 4},
      // The first strings only.
      {"c\nbb\na\n", {"--count", "2"}, 2, 3},
      {"c\nbb\na\n", {"--count", "9"}, 3, 4},
  };
  // The file is rewritten for each case, and the nine algorithms all sort it under --check, so the
  // empty file and the file of empty strings also go through every one of them.
  for (const InputCase& c : cases) {
    WriteFile(Path("lines"), c.bytes);
    std::vector<std::string> arguments = {
        "bench", "--input",  Path("lines"), "--algorithm", kEveryAlgorithm, "--runs",
        "2",     "--warmup", "0",           "--check",     "--json",        Path("r.json")};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const Outcome outcome = Cli(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Depth 250 is the default, since no case passes --depth. The string count stands where a
    // generated list would show its count and length.
    EXPECT_TRUE(outcome.out.starts_with("2 essais (+ 0 d'échauffement) de " + std::to_string(c.strings) +
                                        " chaînes de « " + Path("lines").string() + " », profondeur 250"))
        << outcome.out;
    // The lengths vary in a file, so the line gives the total of characters instead of the "300 x
    // 20" form used for generated lists.
    EXPECT_NE(outcome.out.find("ombrelis essai 2/2 : " + std::to_string(c.strings) + " chaînes (" +
                               std::to_string(c.characters) + " caractères) triées par Ombrelis en "),
              std::string::npos)
        << outcome.out;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("r.json")));
    // The number of strings read, not the number asked for: with --count 9 and three lines, the
    // report says 3.
    EXPECT_EQ(json.at("parameters").at("count"), c.strings);
    EXPECT_EQ(json.at("parameters").at("input"), Path("lines").string());
    // A seed describes generated lists only; next to a file it would suggest that the strings
    // could be drawn again from it.
    EXPECT_FALSE(json.at("parameters").contains("seed"));
  }
}

// Two kinds of failure: status 1 when the file cannot be read, status 2 when the command itself is
// mistaken. Both must leave standard output empty, so a script that redirects it gets nothing to
// misread.
TEST_F(CliTest, BenchInputMistakesAreOneLine) {
  WriteFile(Path("lines"), "a\n");
  const ErrorCase cases[] = {
      {{"--input", Path("missing")}, 1, "impossible de lire « " + Path("missing").string() + " »"},
      {{"--input", Path("lines"), "--kind", "dna"}, 2, "--kind et --input ne vont pas ensemble"},
      {{"-z"}, 2, "-z ne sert qu'avec --input"},
      {{"--kind", "dna4"}, 2, "type de données inconnu « dna4 » (choix : letters, dna, bytes,"},
  };
  for (const ErrorCase& c : cases) {
    std::vector<std::string> arguments = {"bench"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_EQ(outcome.out, "") << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // Exactly one line feed: the message is complete, ended, and not followed by a usage text.
    EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
}

// Seven kinds by two directions, 14 runs of the nine algorithms. The strings have 12 characters,
// so both variants compare them whole, the depth of 250 being far beyond their length.
TEST_F(CliTest, EveryDataKindPassesTheCheckOfEveryAlgorithm) {
  for (const char* kind : {"letters", "dna", "bytes", "common-prefix", "few-distinct", "words", "paths"}) {
    for (const char* direction : {"--depth=250", "--descending"}) {
      const Outcome outcome = Cli({"bench", "--kind", kind, "--algorithm", kEveryAlgorithm, "--count", "400",
                                   "--length", "12", direction, "--runs", "1", "--warmup", "0", "--check"});
      EXPECT_EQ(outcome.status, 0) << kind << direction << outcome.err;
      // Status 0 alone would also come from a run that skipped its check; this sentence shows that
      // the check took place.
      EXPECT_NE(outcome.out.find("Vérification : toutes les sorties"), std::string::npos) << kind;
    }
  }
}

// Length, depth, direction and warm-ups are left out of the command on purpose for the expected
// text: the report must state the defaults it used, 250, 250, ascending and 1.
TEST_F(CliTest, BenchWritesAMarkdownReport) {
  const Outcome outcome = Cli({"bench", "--algorithm", "ombrelis,std-sort", "--count", "500", "--runs", "3",
                               "--seed", "4", "--markdown", Path("r.md")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string report = ReadFile(Path("r.md"));
  EXPECT_TRUE(
      report.starts_with("# Mesure de tris (ombrelis-cli bench)\n\n3 essais (+ 1 d'échauffement) de 500 "
                         "chaînes de 250 caractères, profondeur 250, ordre croissant, graine 4.\n"))
      << report;
  const std::vector<std::string> lines = Lines(report);
  // Counts the table rows of one algorithm. Five inner separators plus the closing bar mean six
  // cells, the name included, so a column added to the table changes the 5. Comparing the count
  // with 1 also refuses a duplicated row.
  const auto row = [&](const std::string& name) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.starts_with("| `" + name + "` | ") && l.ends_with(" |") && Occurrences(l, " | ") == 5;
    });
  };
  EXPECT_EQ(row("ombrelis"), 1) << report;
  EXPECT_EQ(row("std-sort"), 1) << report;
  EXPECT_NE(report.find("score z modifié"), std::string::npos);
}

// Uses the testing program's "noisy" algorithm, so that the warning does not depend on the machine
// being disturbed. How many of the 8 runs are outliers is left open; only the total, the threshold
// and the advice are fixed.
TEST_F(CliTest, BenchWarnsOfOutliersWithTheUsualAdvice) {
  const Outcome outcome = Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "noisy", "--count", "10",
                                                     "--runs", "8", "--warmup", "0"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("  Attention : "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("valeurs aberrantes sur 8 (score z modifié au-delà de 3,5)"), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("fermez les autres programmes et augmentez --runs"), std::string::npos)
      << outcome.out;
}

// The largest 32-bit integer tries the far end and 1000001 the first value past the limit. The
// sweep case shows that the limit holds for that command as well, with the same message.
TEST_F(CliTest, HugeRunCountsAreRefusedBeforeAnyTrial) {
  const ErrorCase cases[] = {
      {{"bench", "--count", "10", "--runs", "2147483647"}, 2, "au plus 1000000 essais (--runs)"},
      {{"bench", "--count", "10", "--warmup", "2147483647"},
       2,
       "au plus 1000000 essais d'échauffement (--warmup)"},
      {{"bench", "--count", "10", "--runs", "1000001"}, 2, "au plus 1000000 essais (--runs)"},
      {{"sweep", "--from", "10", "--to", "10", "--runs", "2147483647"}, 2, "au plus 1000000 essais (--runs)"},
  };
  for (const ErrorCase& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Added last and as one word, so the same line serves bench and sweep.
    arguments.push_back("--algorithm=announced");
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // The announcement's absence from standard error is what shows that the refusal came before
    // any sort; the status and the message alone would not tell.
    EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  }
}

// Two halves on the same three targets: a failed run must leave their old contents, then a
// successful one must replace them. Comparing the whole folder listing, not just the three files,
// makes a leftover temporary file fail the test.
TEST_F(CliTest, ReportsOfAFailedRunLeaveThePreviousFilesAndNoOther) {
  for (const char* name : {"r.json", "r.csv", "r.md"}) WriteFile(Path(name), "previous\n");
  const Outcome failed =
      Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "faulty-order", "--check", "--count", "50", "--json",
                                 Path("r.json"), "--csv", Path("r.csv"), "--markdown", Path("r.md")});
  ASSERT_EQ(failed.status, 1) << failed.err;
  for (const char* name : {"r.json", "r.csv", "r.md"}) EXPECT_EQ(ReadFile(Path(name)), "previous\n") << name;
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"r.csv", "r.json", "r.md"}));
  const Outcome done = Cli({"bench", "--count", "50", "--runs", "2", "--json", Path("r.json"), "--csv",
                            Path("r.csv"), "--markdown", Path("r.md")});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(nlohmann::json::parse(ReadFile(Path("r.json"))).at("algorithms").size(), 1u);
  // A header and two timed runs of the single default algorithm.
  EXPECT_EQ(Lines(ReadFile(Path("r.csv"))).size(), 3u);
  EXPECT_TRUE(ReadFile(Path("r.md")).starts_with("# "));
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"r.csv", "r.json", "r.md"}));
}

// Spawned directly instead of through Run, because the test needs the process id while the program
// is still running, to signal it and to read how it ended.
TEST_F(CliTest, AStoppedRunLeavesThePreviousReportAndNoOtherFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    WriteFile(Path("r.json"), "previous\n");
    const std::string program = OMBRELIS_CLI_TESTING;
    std::vector<std::string> words = {program, "bench",  "--algorithm", "noisy",  "--count",
                                      "10",    "--runs", "100000",      "--json", Path("r.json")};
    // posix_spawn wants an array of mutable char pointers ended by a null one. They point into the
    // strings of words, which must therefore stay alive and unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const fs::path out = Path("stdout");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to a file so that the loop below can read it while the child runs, with
    // no pipe to drain.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Stopped once it is measuring (its header printed, the runs' lines wait for the summary), its
    // report file then begun beside the target; a run that ends before that fails the test instead
    // of stalling it.
    int status = 0;
    // Set once waitpid has collected the child. From then on its process id may belong to another
    // process, which is why the assertion after the loop has to come before kill.
    bool ended = false;
    while (!ended && ReadFile(out).find("100000 essais (+ 1 d'échauffement)") == std::string::npos) {
      // With WNOHANG waitpid returns 0 at once while the child runs, and its process id when it
      // has ended, so each turn of the loop costs little more than the 10 ms pause.
      ended = waitpid(child, &status, WNOHANG) == child;
      usleep(10'000);
    }
    ASSERT_FALSE(ended) << "the run ended before it was stopped: " << status;
    kill(child, signal);
    waitpid(child, &status, 0);
    // The program must die of the signal itself. Catching it, cleaning up and exiting with a code
    // such as 130 would not satisfy WIFSIGNALED, and a calling shell would not see an
    // interruption.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadFile(Path("r.json")), "previous\n");
    EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"r.json"}));
    fs::remove(out);
  }
}

}  // namespace
