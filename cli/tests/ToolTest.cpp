// The tool as a whole: its help, its version, and how every command refuses a mistake or reports a
// failure.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

// Runs the tool once for each row of the table and checks four things: the exit status, a fragment
// of the message, a single newline on standard error and an empty standard output. Only a fragment
// is compared, so the pointer to the help that may follow the message is left to
// EveryMistakePointsToAHelpThatExists.
TEST_F(CliTest, RefusesBadCommandLinesAndUnreadableFilesWithOneLine) {
  WriteFile(Path("readable"), "a\n");
  // More lines than the least budget holds, so that they go to temporary files, as in GNU sort.
  std::string manyLines;
  // 7919 shares no factor with 20000, so the remainders are the numbers 0 to 19999, each once, in
  // a scattered order: 0, 7919, 15838, 3757 and so on. The largest product, 19999 * 7919, is about
  // 158 million and fits an int; a loop running past k = 271181 would overflow it.
  for (int k = 0; k < 20000; ++k) manyLines += std::to_string(k * 7919 % 20000) + "\n";
  WriteFile(Path("many-lines"), manyLines);
  // Each row gives the arguments, the expected status and the text to find. Depths one beyond each
  // end of the 32-bit range are refused here, while ExtremeDepthsAreAccepted takes the ends
  // themselves. Rows with a newline or another control character in an argument expect it escaped,
  // as a backslash and a letter or a hexadecimal code, since a raw newline would break the message
  // in two.
  const ErrorCase cases[] = {
      {{}, 2, "commande manquante"},
      {{"shuffle"}, 2, "commande inconnue « shuffle »"},
      {{"sort", "--bogus"}, 2, "option inconnue « --bogus »"},
      {{"sort", "-q"}, 2, "option inconnue « -q »"},
      {{"sort", "--depth"}, 2, "l'option « --depth » attend une valeur"},
      {{"sort", "--depth", "12x"}, 2, "valeur invalide pour « --depth » : « 12x »"},
      {{"sort", "--depth", ""}, 2, "valeur invalide pour « --depth »"},
      {{"sort", "--depth", "2147483648"}, 2, "valeur invalide pour « --depth »"},
      {{"sort", "--depth", "-2147483649"}, 2, "valeur invalide pour « --depth »"},
      {{"sort", "--depth", "+-3"}, 2, "valeur invalide pour « --depth »"},
      {{"sort", "--depth", " 3"}, 2, "valeur invalide pour « --depth »"},
      {{"sort", "--descending=yes"}, 2, "l'option « --descending » ne prend pas de valeur"},
      {{"sort", "--algorithm", "std-sort"},
       2,
       "algorithme inconnu « std-sort » (ombrelis-parallel, ombrelis ou quicksort)"},
      {{"sort", "--parallel=-3"}, 2, "« --parallel » attend au moins 1"},
      {{"sort", "--parallel=deux"}, 2, "valeur invalide pour « --parallel » : « deux »"},
      {{"sort", "--parallel"}, 2, "l'option « --parallel » attend une valeur"},
      {{"sort", "-o", "x", "-o", "y"}, 2, "plusieurs fichiers de sortie : « x » et « y »"},
      {{"sort", "--vers"}, 2, "option ambiguë « --vers » (--version, --version-sort)"},
      {{"bench", "--algorithm", "ombrelis,,std-sort"}, 2, "liste invalide pour « --algorithm »"},
      {{"bench", "--algorithm", "ombrelis,ombrelis"}, 2, "algorithme nommé deux fois"},
      {{"bench", "--algorithm", "bogo"}, 2, "algorithme inconnu « bogo »"},
      {{"bench", "--runs", "0"}, 2, "au moins un essai"},
      {{"bench", "--count", "-1"}, 2, "ne peut pas être négatif"},
      {{"bench", "--seed", "0x10"}, 2, "valeur invalide pour « --seed »"},
      {{"bench", "extra"}, 2, "argument inattendu « extra »"},
      {{"sweep", "--factor", "1"}, 2, "au moins 1.1"},
      {{"sweep", "--from", "10", "--to", "5"}, 2, "--to doit être au moins égal à --from"},
      {{"sweep", "--plot", "courbe.pdf"}, 2, "doit finir par .svg ou .png"},
      {{"sweep", "--plot", "a\nb.svg"}, 2, "saut de ligne"},
      {{"sort", "--depth", "1\n2"}, 2, "valeur invalide pour « --depth » : « 1\\n2 »"},
      {{"bench", "a\nb"}, 2, "argument inattendu « a\\nb »"},
      {{"sort", "--algorithm", "x\ty\x1b"}, 2, "algorithme inconnu « x\\ty\\x1b »"},
      {{"generate", "--\r"}, 2, "option inconnue « --\\r »"},
      // The bytes of one letter that is not ASCII, as a group of one-letter options.
      {{"generate", "-\xc3\xa9"}, 2, "option inconnue « -\\xc3 »"},
      {{"sort", Path("two\nlines")}, 2, "impossible de lire « " + Path("two").string() + "\\nlines »"},
      {{"sort", Path("readable"), Path("missing")},
       2,
       "impossible de lire « " + Path("missing").string() + " »"},
      {{"sort", Path("")}, 2, "c'est un dossier"},
      {{"sort", "-k0"}, 2, "clé invalide « 0 » : numéro de champ nul (colonne 1)"},
      {{"sort", "-k1.x"}, 2, "clé invalide « 1.x » : nombre invalide après « . » (colonne 3)"},
      {{"sort", "-t", "ab"}, 2, "valeur invalide pour « -t » : « ab »"},
      {{"sort", "-nR"}, 2, "les options « -nR » ne vont pas ensemble"},
      {{"sort", "--sort=x"}, 1, "valeur invalide pour « --sort » : « x »"},
      {{"sort", "-c", "-C"}, 2, "les options « -cC » ne vont pas ensemble"},
      {{"sort", "--depth", "2", "-k1"}, 2, "ne vont pas avec les clés et les tris de sort(1)"},
      {{"sort", "--debug", "-o", Path("out")}, 2, "les options « -o --debug » ne vont pas ensemble"},
      {{"sort", "--debug", "--algorithm", "ombrelis"}, 2, "les options « --algorithm --debug » ne vont pas ensemble"},
      {{"sort", "--de"}, 2, "option ambiguë « --de » (--depth, --descending, --debug)"},
      {{"sort", "-S", "12Q"}, 2, "taille invalide pour « --buffer-size » : « 12Q »"},
      {{"sort", "--check=loud"}, 2, "valeur invalide pour « --check »"},
      {{"sort", "-c", Path("readable"), Path("readable")}, 2, "ne vérifie qu'un fichier"},
      {{"sort", "--parallel=0"}, 2, "« --parallel » attend au moins 1"},
      {{"sort", "--batch-size=1"}, 2, "« --batch-size » attend au moins 2"},
      {{"sort", "-o"}, 2, "l'option « -o » attend une valeur"},
      {{"sort", "-o", Path("no/such/dir/out")},
       2,
       "impossible d'écrire « " + Path("no/such/dir/out").string() + " »"},
      {{"sort", "-T", Path("no/such/dir"), "-S", "1b", Path("many-lines")},
       2,
       "impossible de créer un fichier temporaire dans « " + Path("no/such/dir").string() + " »"},
      {{"bench", "--count", "2000000000", "--length", "2000000000"}, 1, "Mémoire insuffisante"},
      {{"bench", "--json", Path("no/such/dir/out.json")}, 2, "impossible d'écrire"},
  };
  // The checks in this loop are EXPECT and not ASSERT, so one wrong row does not hide the rows
  // after it.
  for (const ErrorCase& c : cases) {
    const Outcome outcome = Cli(c.arguments);
    // The arguments joined by spaces name the failing row in the test's report; for the first row,
    // which has none, this stays empty.
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(outcome.status, c.status) << shown << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << shown << outcome.err;
    // Exactly one newline rules out both a message without its line end and one spread over
    // several lines, such as an argument echoed with its own newline.
    EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << shown << outcome.err;
    EXPECT_EQ(outcome.out, "") << shown;
  }
}

// The accepted side of the limits refused in the table above: the largest and smallest 32-bit
// values, and one explicit plus sign, where "+-3" is an error. The two lines differ at their first
// character, and all three depths must give the same ascending order.
TEST_F(CliTest, ExtremeDepthsAreAccepted) {
  for (const char* depth : {"2147483647", "-2147483648", "+5"}) {
    const Outcome outcome = Cli({"sort", "--depth", depth}, "b\na\n");
    EXPECT_EQ(outcome.status, 0) << depth << outcome.err;
    EXPECT_EQ(outcome.out, "a\nb\n") << depth;
  }
}

TEST_F(CliTest, HelpAndVersion) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"sort", "--help"},
                                                    {"bench", "--help"},
                                                    {"sweep", "--help"},
                                                    {"generate", "--help"}}) {
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments.front();
    EXPECT_TRUE(outcome.out.starts_with("Usage : ombrelis-cli")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  // The help of bench has to name the algorithms it can run; this one stands as the sample.
  EXPECT_NE(Cli({"bench", "--help"}).out.find("multikey-quicksort"), std::string::npos);
  // Every command answers --version, the exact name winning over sort's --version-sort.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--version"},
                                                    {"sort", "--version"},
                                                    {"bench", "--version"},
                                                    {"sweep", "--version"},
                                                    {"generate", "--version"}}) {
    const Outcome version = Cli(arguments);
    EXPECT_EQ(version.status, 0) << arguments.front();
    // The whole output is compared, so nothing may come before the name or after the single
    // newline. The table of refusals holds the other half of the rule: the shortened "--vers" is
    // ambiguous, the full "--version" is not.
    EXPECT_EQ(version.out, std::string("ombrelis-cli ") + kVersion + "\n") << arguments.front();
    EXPECT_EQ(version.err, "");
  }
}

// Output that cannot be written fails the command, whichever it is: one line and status 2, never a
// success with the output silently lost.
TEST_F(CliTest, OutputThatCannotBeWrittenIsReportedWithStatusTwo) {
  // Every command that prints is here, with its help pages, because each may reach its final write
  // by a different path. The counts are small to keep the runs short: ten command lines against
  // two kinds of output make twenty runs.
  const std::vector<std::string> commands[] = {
      {"sort"},
      {"generate", "--count", "10"},
      {"bench", "--count", "10", "--runs", "1"},
      {"sweep", "--from", "10", "--to", "20", "--runs", "1"},
      {"--help"},
      {"sort", "--help"},
      {"bench", "--help"},
      {"sweep", "--help"},
      {"generate", "--help"},
      {"--version"},
  };
  // Each broken output is paired with the cause the message must give. As the two causes differ, a
  // fixed text that ignored the system's error would fail one of them.
  const std::pair<Output, std::string> outputs[] = {
      {Output::FullDevice, "plus de place sur le périphérique"},
      {Output::Closed, "descripteur de fichier invalide"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    for (const auto& [output, cause] : outputs) {
      // The two input lines matter to sort: with an empty input it would have nothing to write,
      // and so no write that could fail.
      const Outcome outcome = Run(OMBRELIS_CLI, arguments, "b\na\n", {}, output);
      const std::string shown = arguments.front() + " " + arguments.back() + " (" + cause + ")";
      EXPECT_EQ(outcome.status, 2) << shown << outcome.err;
      // Only the start is fixed here, since the name of the command may stand between the tool's
      // name and the " : " that opens the next fragment.
      EXPECT_TRUE(outcome.err.starts_with("ombrelis-cli")) << shown << outcome.err;
      EXPECT_NE(outcome.err.find(" : erreur d'écriture sur la sortie standard : " + cause), std::string::npos)
          << shown << outcome.err;
      EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << shown << outcome.err;
    }
  }
}

// With no standard output, the files the command writes must not take its place and receive the
// report meant for it.
TEST_F(CliTest, AClosedOutputLeavesTheFilesWrittenIntact) {
  // A newly opened file takes the lowest free descriptor. With descriptor 1 closed, the first file
  // opened could become standard output, and the report would then be written into it.
  const Outcome outcome =
      Run(OMBRELIS_CLI,
          {"bench", "--count", "10", "--runs", "2", "--json", Path("runs.json"), "--csv", Path("runs.csv")},
          "", {}, Output::Closed);
  // The run still fails, because the report itself could not be written, even though both files
  // must be complete.
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  const std::string json = ReadFile(Path("runs.json"));
  // The parser accepts the text only if all of it is one JSON value, so report lines mixed into
  // the file, or a file cut short, are caught.
  EXPECT_TRUE(nlohmann::json::accept(json)) << json;
  const std::vector<std::string> csv = Lines(ReadFile(Path("runs.csv")));
  // A header and one line for each of the two runs. This is an ASSERT because csv[0] is read next
  // and would not exist in an empty list.
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_TRUE(csv[0].starts_with("algorithm,run,")) << csv[0];
}

// Failures from outside the tool's own errors (the system refusing a thread, a standard exception,
// something thrown that is no exception at all) end the same way: one French line, status 1.
TEST_F(CliTest, EveryOtherFailureEndsInOneLine) {
  // Here the arguments hold just the name of a sort, which the loop places after --algorithm. The
  // first message must be in French although the exception's own text is English, so it cannot
  // simply be copied from what().
  const ErrorCase cases[] = {
      {{"failing-thread"},
       1,
       "ombrelis-cli bench : erreur du système : ressource temporairement indisponible"},
      {{"failing-range"}, 1, "ombrelis-cli bench : erreur interne inattendue : vector::_M_range_check"},
      {{"failing-number"}, 1, "ombrelis-cli bench : erreur interne inattendue"},
  };
  for (const ErrorCase& c : cases) {
    // These sorts are registered only in the testing build, so the ordinary program would refuse
    // their names with status 2.
    const Outcome outcome = Run(
        OMBRELIS_CLI_TESTING, {"bench", "--count", "10", "--runs", "1", "--algorithm", c.arguments.front()});
    EXPECT_EQ(outcome.status, c.status) << c.arguments.front();
    // The full text is compared, unlike in the table of refusals: a thrown number carries no
    // description, and its line must end right after "inattendue".
    EXPECT_EQ(outcome.err, c.message + "\n");
  }
}

// The columns a terminal gives a line of UTF-8 text: one for each character, as every character of
// the help texts is a narrow one.
size_t Columns(const std::string& line) {
  // In UTF-8 the bytes after the first of a character have 10 as their top bits, so they are left
  // out. "é" is C3 A9: C3 masked gives C0 and counts, A9 masked gives 80 and does not, which makes
  // one column.
  return static_cast<size_t>(std::count_if(
      line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The names the tool's help lists in its "Commandes :" section, one at the start of each entry.
std::vector<std::string> ListedCommands(const std::string& help) {
  std::vector<std::string> commands;
  const std::vector<std::string> lines = Lines(help);
  auto line = std::find(lines.begin(), lines.end(), "Commandes :");
  // Without the heading the result is empty, which the caller notices because the commands it
  // expects are then absent.
  if (line == lines.end()) return commands;
  for (++line; line != lines.end() && !line->empty(); ++line) {
    // An entry is indented by exactly two spaces; deeper lines continue a description and are
    // skipped. The size is tested before at(2), which throws on a shorter line. In "  sort  text"
    // the next space is at 6, so 6 - 2 = 4 characters are taken. If no space follows, substr stops
    // at the end of the line.
    if (line->starts_with("  ") && line->size() > 2 && line->at(2) != ' ')
      commands.push_back(line->substr(2, line->find(' ', 2) - 2));
  }
  return commands;
}

TEST_F(CliTest, HelpOfTheToolAndOfEveryCommandFitsEightyColumns) {
  const std::string toolHelp = Cli({"--help"}).out;
  const std::vector<std::string> commands = ListedCommands(toolHelp);
  // Makes sure the parsing found the known commands. Otherwise a changed layout could leave the
  // list empty, and only the general help would be measured.
  for (const char* command : {"sort", "bench", "sweep", "generate"}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command << toolHelp;
  }
  std::vector<std::vector<std::string>> helpCalls = {{"--help"}};
  // The calls come from the help itself, so a command added to that list is measured without a
  // change here.
  for (const std::string& command : commands) helpCalls.push_back({command, "--help"});
  for (const std::vector<std::string>& arguments : helpCalls) {
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments.front();
    // An empty help would pass the loop below without a single line being checked.
    ASSERT_FALSE(outcome.out.empty()) << arguments.front();
    for (const std::string& line : Lines(outcome.out)) {
      EXPECT_LE(Columns(line), 80u) << arguments.front() << ": " << line;
    }
  }
}

// Follows the advice given in each error message: it cuts the suggested command out of the text,
// runs it and expects a help page.
TEST_F(CliTest, EveryMistakePointsToAHelpThatExists) {
  const std::vector<std::vector<std::string>> mistakes = {
      {"shuffle"}, {"--bogus"}, {"-z"}, {"sort", "--bogus"}, {"bench", "--runs", "0"}, {"generate", "extra"}};
  for (const std::vector<std::string>& arguments : mistakes) {
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments.front();
    const std::string opening = "(voir « ombrelis-cli ", closing = " »)\n";
    const size_t from = outcome.err.find(opening);
    // Must stop the test here: the position is used in the sums below, and npos would make them
    // wrap around.
    ASSERT_NE(from, std::string::npos) << outcome.err;
    ASSERT_TRUE(outcome.err.ends_with(closing)) << outcome.err;
    const size_t words = from + opening.size();
    // Takes what lies between the opening and the closing, counted in bytes as size() and find()
    // do, so the two-byte quotation marks do no harm. An unknown command yields "--help"; a bad
    // option of sort yields "sort --help", split into two arguments.
    const std::vector<std::string> helpCall =
        Words(outcome.err.substr(words, outcome.err.size() - closing.size() - words));
    const Outcome help = Cli(helpCall);
    EXPECT_EQ(help.status, 0) << outcome.err;
    EXPECT_TRUE(help.out.starts_with("Usage : ombrelis-cli")) << outcome.err;
  }
  // Fixes one message in full, and with the next check the choice of help: an unknown command
  // points to the general one, a mistake inside a command to that command's own.
  EXPECT_EQ(Cli({"shuffle"}).err,
            "ombrelis-cli : commande inconnue « shuffle » (voir « ombrelis-cli --help »)\n");
  EXPECT_NE(Cli({"sort", "--bogus"}).err.find("(voir « ombrelis-cli sort --help »)"), std::string::npos);
}

}  // namespace
