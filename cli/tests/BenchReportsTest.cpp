// bench's and sweep's report files and inputs, tested as a user meets them: reports that would
// clobber the input or each other, reports that cannot be written, and inputs far larger than the
// strings asked for (an endless device, a huge file, a pipe whose writer never closes it).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the testing build's "announced" sort writes to standard error each time it runs.
const char* const kAnnouncement = "tri annoncé";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

struct Outcome {
  int status = -1;  // 128 + the signal for a program killed, by the deadline for instance
  std::string out;
  std::string err;
  uint64_t peakBytes = 0;  // the program's peak resident memory
};

// How a program is run: its standard input, an address-space limit, and how long it may take.
struct Conditions {
  std::optional<fs::path> input;  // /dev/null when none
  std::optional<rlim_t> addressSpace;
  std::chrono::seconds deadline = 60s;
};

class BenchReportsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  Outcome Run(const std::string& program, const std::vector<std::string>& arguments,
              const Conditions& conditions = {}) const {
    const fs::path out = dir_.parent_path() / (dir_.filename().string() + ".out");
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".err");
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) Become(argv, conditions, out, err);
    Outcome outcome;
    if (child < 0) return outcome;
    outcome.status = WaitWithin(child, conditions.deadline, outcome.peakBytes);
    outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
  }

  Outcome Cli(const std::vector<std::string>& arguments, const Conditions& conditions = {}) const {
    return Run(OMBRELIS_CLI, arguments, conditions);
  }

  fs::path dir_;

 private:
  // In the child: its descriptors and limits, then the program.
  [[noreturn]] static void Become(std::vector<char*>& argv, const Conditions& conditions, const fs::path& out,
                                  const fs::path& err) {
    const std::string in = conditions.input ? conditions.input->string() : "/dev/null";
    if (!Redirect(in, STDIN_FILENO, O_RDONLY) ||
        !Redirect(out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) ||
        !Redirect(err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC))
      _exit(126);
    if (conditions.addressSpace) {
      const rlimit limit{*conditions.addressSpace, *conditions.addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }

  static bool Redirect(const fs::path& path, int target, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    return fd >= 0 && dup2(fd, target) == target;
  }

  // The exit status, the child killed once the deadline has passed.
  static int WaitWithin(pid_t child, std::chrono::seconds deadline, uint64_t& peakBytes) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > end) kill(child, SIGKILL);
      std::this_thread::sleep_for(10ms);
    }
    peakBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// A refused command line: status 2, one line on standard error that says why, nothing on standard
// output, and no sort run.
void ExpectRefused(const Outcome& outcome, const std::string& message, const std::string& shown) {
  EXPECT_EQ(outcome.status, 2) << shown << outcome.err;
  EXPECT_NE(outcome.err.find(message), std::string::npos) << shown << outcome.err;
  EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << shown << outcome.err;
  EXPECT_EQ(outcome.out, "") << shown;
  EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << shown << outcome.err;
}

TEST_F(BenchReportsTest, AReportOnTheInputOrOnAnotherReportIsRefusedBeforeAnyWork) {
  const std::string lines = "b\na\nc\n";
  WriteFile(Path("lines"), lines);
  WriteFile(Path("old.csv"), "previous\n");
  fs::create_hard_link(Path("lines"), Path("linked"));
  fs::create_symlink(Path("lines"), Path("named"));
  fs::create_directory(Path("sub"));
  const std::string in = Path("lines"), dot = (dir_ / "sub" / ".." / "lines").string();
  const std::string onInput = " : le rapport écraserait les chaînes à mesurer";
  const std::string onReport = " : un rapport remplacerait l'autre";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    bool inputOnStandardInput = false;
  };
  const Case cases[] = {
      {{"bench", "--input", in, "--json", in},
       "--json et --input nomment le même fichier « " + in + " »" + onInput},
      {{"bench", "--input", in, "--csv", dot},
       "--csv et --input nomment le même fichier « " + dot + " »" + onInput},
      {{"bench", "--input", in, "--markdown", Path("linked")},
       "--markdown et --input nomment le même fichier"},
      {{"bench", "--input", Path("named"), "--json", in}, "--json et --input nomment le même fichier"},
      {{"bench", "--input", "-", "--csv", in}, "--csv et --input nomment le même fichier", true},
      {{"bench", "--json", Path("new"), "--csv", Path("new")},
       "--json et --csv nomment le même fichier « " + Path("new").string() + " »" + onReport},
      {{"bench", "--json", Path("new"), "--markdown", (dir_ / "sub" / ".." / "new").string()},
       "--json et --markdown nomment le même fichier"},
      {{"bench", "--csv", Path("old.csv"), "--markdown", Path("old.csv")},
       "--csv et --markdown nomment le même fichier"},
      {{"sweep", "--input", in, "--csv", Path("linked")}, "--csv et --input nomment le même fichier"},
      {{"sweep", "--csv", Path("p.svg"), "--plot", Path("p.svg")}, "--csv et --plot nomment le même fichier"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin() + 1, "--algorithm=announced");
    std::string shown;
    for (const std::string& a : arguments) shown += a + " ";
    Conditions conditions;
    if (c.inputOnStandardInput) conditions.input = Path("lines");
    ExpectRefused(Run(OMBRELIS_CLI_TESTING, arguments, conditions), c.message, shown);
    EXPECT_EQ(ReadFile(Path("lines")), lines) << shown;
    EXPECT_EQ(ReadFile(Path("old.csv")), "previous\n") << shown;
    EXPECT_EQ(Names(), (std::vector<std::string>{"lines", "linked", "named", "old.csv", "sub"})) << shown;
  }
}

TEST_F(BenchReportsTest, ReportsMayShareADeviceAndGoToFilesOfTheirOwn) {
  WriteFile(Path("lines"), "b\na\nc\n");
  const Outcome shared =
      Cli({"bench", "--input", Path("lines"), "--runs", "1", "--json", "/dev/null", "--csv", "/dev/null"});
  EXPECT_EQ(shared.status, 0) << shared.err;
  const Outcome own = Cli({"bench", "--input", Path("lines"), "--runs", "1", "--json", Path("r.json"),
                           "--csv", Path("r.csv"), "--markdown", Path("r.md")});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"lines", "r.csv", "r.json", "r.md"}));
}

TEST_F(BenchReportsTest, AReportThatCannotBeWrittenGivesStatusTwo) {
  const std::vector<std::string> quick = {"--algorithm", "std-sort", "--runs", "1"};
  const std::vector<std::vector<std::string>> cases = {
      {"bench", "--count", "10", "--json", "/dev/full"},
      {"bench", "--count", "10", "--csv", "/dev/full"},
      {"bench", "--count", "10", "--markdown", "/dev/full"},
      {"sweep", "--from", "10", "--to", "10", "--csv", "/dev/full"},
      {"bench", "--count", "10", "--json", Path("no/such/folder/r.json")},
  };
  for (std::vector<std::string> arguments : cases) {
    arguments.insert(arguments.end(), quick.begin(), quick.end());
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments.back() << outcome.err;
    EXPECT_NE(outcome.err.find("impossible d'écrire « "), std::string::npos) << outcome.err;
    EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
}

// Room enough for a measurement of a few strings, far less than the inputs below would take whole.
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

// A pipe whose writer has written lines and stays open: reading to its end would never end.
class OpenPipe {
 public:
  OpenPipe(const fs::path& path, const std::string& lines) {
    mkfifo(path.c_str(), 0600);
    // Read and write, so that opening does not wait for a reader; the program reads what is written.
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0 && write(fd_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) fd_ = -1;
  }
  ~OpenPipe() { close(fd_); }
  OpenPipe(const OpenPipe&) = delete;
  OpenPipe& operator=(const OpenPipe&) = delete;
  bool Ready() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string NumberedLines(int count) {
  std::string lines;
  for (int i = count; i > 0; --i) lines += "line " + std::to_string(i) + "\n";
  return lines;
}

TEST_F(BenchReportsTest, CountReadsNoMoreOfAPipeThanTheStringsItNeeds) {
  // One pipe for each command: the first read takes every line written so far.
  const OpenPipe benchPipe(Path("bench"), NumberedLines(40)), sweepPipe(Path("sweep"), NumberedLines(40));
  ASSERT_TRUE(benchPipe.Ready() && sweepPipe.Ready());
  const Conditions soon{std::nullopt, std::nullopt, 20s};
  const Outcome bench = Cli({"bench", "--input", Path("bench"), "--count", "10", "--runs", "1"}, soon);
  EXPECT_EQ(bench.status, 0) << bench.err;
  EXPECT_NE(bench.out.find("de 10 chaînes de « "), std::string::npos) << bench.out;
  const Outcome sweep =
      Cli({"sweep", "--input", Path("sweep"), "--from", "5", "--to", "10", "--runs", "1"}, soon);
  EXPECT_EQ(sweep.status, 0) << sweep.err;
  EXPECT_EQ(Occurrences(sweep.out, "\n"), 3u) << sweep.out;  // the heading, 5 and 10 strings
}

// The counts of strings of sweep's CSV, in its order, each followed by a space.
std::string MeasuredCounts(const std::string& csv) {
  std::istringstream rows(csv);
  std::string row, counts;
  std::getline(rows, row);  // the heading
  while (std::getline(rows, row)) {
    const size_t start = row.find(',') + 1;
    counts += row.substr(start, row.find(',', start) - start) + " ";
  }
  return counts;
}

TEST_F(BenchReportsTest, SweepEndsAtTheWholeFileOnlyWhenItHasNoMoreThanTheLargestCount) {
  const std::pair<int, std::string> cases[] = {
      {100, "10 20 40 "}, {51, "10 20 40 "}, {50, "10 20 40 50 "}, {45, "10 20 40 45 "}};
  for (const auto& [lines, counts] : cases) {
    WriteFile(Path("lines"), NumberedLines(lines));
    const Outcome outcome =
        Cli({"sweep", "--input", Path("lines"), "--from", "10", "--to", "50", "--runs", "1"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(MeasuredCounts(outcome.out), counts) << lines << " lines";
  }
}

TEST_F(BenchReportsTest, CountReadsLittleOfAHugeInput) {
  // 8 GB of which the first lines are written and the rest is a hole: NUL bytes that the system
  // gives without touching the disk, one endless last line.
  {
    std::ofstream file(Path("huge"), std::ios::binary);
    file << NumberedLines(20);
  }
  fs::resize_file(Path("huge"), uint64_t{8} << 30);
  // What the program reserves counts as well as what it touches, where the limit can be set.
  const Conditions soon{std::nullopt, OMBRELIS_SANITIZED ? std::nullopt : std::optional(kAddressSpace), 30s};
  for (const std::vector<std::string>& input : {std::vector<std::string>{"--input", Path("huge")},
                                                std::vector<std::string>{"--input", "/dev/zero", "-z"}}) {
    std::vector<std::string> arguments = {"bench", "--count", "10", "--runs", "1"};
    arguments.insert(arguments.end(), input.begin(), input.end());
    const Outcome outcome = Cli(arguments, soon);
    EXPECT_EQ(outcome.status, 0) << input[1] << outcome.err;
    EXPECT_NE(outcome.out.find("de 10 chaînes"), std::string::npos) << outcome.out;
    EXPECT_LT(outcome.peakBytes, uint64_t{300} << 20) << input[1];
  }
}

TEST_F(BenchReportsTest, AnEndlessLineIsRefusedWithinTheMemoryLimit) {
#if OMBRELIS_SANITIZED
  GTEST_SKIP() << "address-space limits cannot be set under the sanitizer's shadow memory";
#endif
  const Conditions limited{std::nullopt, kAddressSpace, 30s};
  const Outcome outcome = Cli({"bench", "--input", "/dev/zero", "--count", "10", "--runs", "1"}, limited);
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("Mémoire insuffisante"), std::string::npos) << outcome.err;
  EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << outcome.err;
}

}  // namespace
