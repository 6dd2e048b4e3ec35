// The progress line of bench, sweep and a sort through temporary runs: redrawn in place on a
// terminal, absent from a pipe.
#include <pty.h>

#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

// Runs the tool with its standard error on a new pseudo-terminal, or on a pipe, and returns what
// reached it; the standard output goes to a file.
class ProgressTerminalTest : public CliTest {
 protected:
  std::string StandardError(const std::vector<std::string>& arguments, bool terminal) const {
    int reader = -1, writer = -1;
    if (terminal) {
      if (openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    } else {
      int ends[2];
      if (pipe(ends) != 0) return "pipe failed";
      reader = ends[0];
      writer = ends[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, writer, 2);
    posix_spawn_file_actions_addclose(&actions, reader);
    std::vector<std::string> words = {OMBRELIS_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(writer);
    std::string text;
    char buffer[4096];
    // Read until the child's end closes the last writer: a pipe then gives 0, a terminal EIO.
    for (ssize_t got; spawned == 0 && (got = read(reader, buffer, sizeof buffer)) > 0;)
      text.append(buffer, got);
    close(reader);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    EXPECT_TRUE(spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    return text;
  }
};

TEST_F(ProgressTerminalTest, BenchShowsItsProgressOnATerminalAndNothingOnAPipe) {
  const std::vector<std::string> bench = {"bench",    "--count", "20000",  "--runs", "3",
                                          "--warmup", "1",       "--seed", "1"};
  const std::string shown = StandardError(bench, true);
  for (const char* part : {"\rétalonnage · 0 %", "\réchauffement 1/1 · 0 %", "\ressai 1/3 · 25 % · reste ≈ ",
                           "\ressai 3/3 · 75 % · reste ≈ "})
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
  // Each line erases what the last left, and the last is wiped before the results.
  EXPECT_NE(shown.find("\033[K"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown;
  EXPECT_EQ(ReadFile(Path("stdout")).find(" % · "), std::string::npos) << "nothing on standard output";
  EXPECT_EQ(StandardError(bench, false), "");
}

TEST_F(ProgressTerminalTest, SweepShowsEachPointsPhase) {
  const std::vector<std::string> sweep = {"sweep",  "--from", "100",    "--to", "400",
                                          "--runs", "2",      "--seed", "1"};
  const std::string shown = StandardError(sweep, true);
  for (const char* part :
       {"\r100 chaînes, échauffement 1/1 · 0 %", "\r400 chaînes, essai 2/2 · ", " · reste ≈ "})
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
  EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown;
  EXPECT_EQ(StandardError(sweep, false), "");
}

TEST_F(ProgressTerminalTest, SortThroughTemporaryRunsShowsItsPhasesAndStillSortsLikeGnuSort) {
  // Some 3 MB of lines against a 64 KiB budget: many runs, then a merge of several reports' worth of
  // lines. The window's algorithm orders bytes whatever the test's locale.
  const Outcome generated = Cli({"generate", "--count", "200000", "--length", "16", "--seed", "1"});
  ASSERT_EQ(generated.status, 0);
  WriteFile(Path("lines"), generated.out);
  const std::string expected = Run("/usr/bin/sort", {"-s", Path("lines")}, "", {"LC_ALL=C"}).out;
  const std::vector<std::string> sort = {"sort", "-S", "64K", "--algorithm", "ombrelis-parallel", Path("lines")};
  const std::string shown = StandardError(sort, true);
  for (const char* part : {"\rtri des passages · ", " % · reste ≈ ", "\rfusion · 0 %\033[K", "\rfusion · 9"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown.substr(0, 2000);
  EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown.substr(0, 2000);
  EXPECT_EQ(ReadFile(Path("stdout")), expected);
  EXPECT_EQ(StandardError(sort, false), "");
  EXPECT_EQ(ReadFile(Path("stdout")), expected);
}

}  // namespace
