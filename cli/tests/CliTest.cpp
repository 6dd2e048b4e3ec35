// The command-line tool tested as a user runs it: the real executable, its arguments, its standard
// input, and what it writes and returns.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Version.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

// POSIX leaves this declaration to the program. Run copies these variables after a test's own; the
// tests that spawn a child themselves pass them on unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Where a program's standard output goes.
enum class Output {
  // Only this choice fills Outcome::out.
  File,        // a file the test reads back
  FullDevice,  // /dev/full: every write fails for want of space
  // Descriptor 1 is then free, and the next file the program opens could be given that number.
  Closed,      // no descriptor at all
};

// What a finished program leaves. The status stays -1 when the program could not be started, and
// is 128 plus the signal's number when a signal killed it: 130 for SIGINT, which is 2.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the bytes as they are, NULs and carriage returns included. A file that cannot be opened
// reads as an empty string, so a test that must tell the two apart has to check that the file
// exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is closed on return, so a program started next finds all
// the text there.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// Gives each test a folder of its own and runs programs with their standard streams in files of
// that folder. Tests that list the folder must therefore expect the names stdin, stdout and stderr
// beside their own files, or leave them out.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Runs a program with arguments, input as standard input and extra environment entries; its
  // standard output goes to a file unless told otherwise.
  Outcome Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& input = "", const std::vector<std::string>& environment = {},
              Output output = Output::File) const {
    // The three names are the same for every call, so a second Run in a test overwrites the
    // streams of the first; a test keeps what it needs through the Outcome returned.
    const fs::path in = Path("stdin"), out = Path("stdout"), err = Path("stderr");
    WriteFile(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    switch (output) {
      case Output::File:
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      // The device opens without trouble and fails only when written to, so the program learns of
      // it at its first real write and not at its start.
      case Output::FullDevice: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
      case Output::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    }
    // The action names descriptor 2 itself, so standard error lands there even when descriptor 1
    // was closed just before.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, so that vector must be complete before the
    // first one is taken: a later push_back could move the strings. The null pointer at the end is
    // how the program finds where its arguments stop.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A test's entries go before the inherited ones, so that a lookup taking the first match finds
    // them: with {"LC_ALL=C"} the machine's own LC_ALL comes second and is not seen. To hide a
    // variable a test gives it an empty value.
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn takes the program as a path and does not search PATH, so a test may empty PATH
    // for the child and still start it.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) return outcome;
    int status = 0;
    // Waits without a deadline: a program that never ends holds the test up for as long.
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // With the other outputs nothing was written to this file by the present run, and a file left
    // by an earlier run of the same test would be mistaken for its output.
    if (output == Output::File) outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    return outcome;
  }

  // The ordinary build. Tests that need the special algorithms, such as "announced", "noisy" or
  // the faulty ones, call Run with OMBRELIS_CLI_TESTING instead.
  Outcome Cli(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::vector<std::string>& environment = {}) const {
    return Run(OMBRELIS_CLI, arguments, input, environment);
  }

  fs::path dir_;
};

// Splits at line feeds and drops them. A last line without one counts, while a final line feed
// adds no empty line: "a\n\nb" gives three lines and "a\n" one. The counts of CSV rows below rest
// on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Splits at commas without any regard for quotes. An empty field in the middle is kept, but an
// empty last one is lost: "a,,b" gives three fields and "a,b," two. That is why a sweep of random
// lists shows nine fields under a heading of ten.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  return fields;
}

// Splits at any run of white space, so no empty word comes out.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Looks at the characters only, not at their order: "1.5e+06" passes and so would "+-". It is
// enough to tell a figure from an empty field or a word.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789.e+-") == std::string::npos;
}

// Counts overlapping matches too, since the search resumes one byte further: "aa" is found twice
// in "aaa". Counting "\n" is how the tests require a message to be a single, finished line.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------- sort

struct SortCase {
  // Printed with a failure, as the arguments alone would not tell what the case is about.
  const char* name;
  std::vector<std::string> arguments;
  // Both texts may hold NULs, so the cases that do are written with the s suffix; a plain literal
  // would stop at the first one.
  std::string input;
  std::string expected;
};

TEST_F(CliTest, SortsItsInputByTheWindowsRules) {
  // With depth 1 only the first characters count, so "Ab" and "Aa" tie and stay as they came.
  // Descending gives "B", "Ab", "Aa" and not the ascending result backwards: the tie keeps its
  // input order both ways.
  const SortCase cases[] = {
      {"ascending by byte codes", {}, "b\nZ\na\nA\n", "A\nZ\na\nb\n"},
      {"a last string without a line feed counts", {}, "b\na", "a\nb\n"},
      {"carriage returns and NULs belong to the string", {}, "b\r\na\0x\na\n"s, "a\na\0x\nb\r\n"s},
      {"empty strings come first", {}, "b\n\n\na\n", "\n\na\nb\n"},
      {"descending", {"--descending"}, "a\nc\nb\n", "c\nb\na\n"},
      {"ties over the depth keep their input order", {"--depth", "1"}, "Ab\nAa\nB\n", "Ab\nAa\nB\n"},
      {"ties keep their order descending too", {"--depth=1", "--descending"}, "Ab\nAa\nB\n", "B\nAb\nAa\n"},
      {"depth 0 sorts like depth 1", {"--depth", "0"}, "Bz\nAb\nAa\n", "Ab\nAa\nBz\n"},
      {"a negative depth sorts like depth 1", {"--depth", "-2147483648"}, "Bz\nAb\nAa\n", "Ab\nAa\nBz\n"},
      {"a proper prefix comes first", {"--depth", "3"}, "Abc\nAb\n", "Ab\nAbc\n"},
      {"and last when descending", {"--depth", "3", "--descending"}, "Ab\nAbc\n", "Abc\nAb\n"},
      {"-z ends strings with NUL in and out", {"-z"}, "b\nx\0a\0"s, "a\0b\nx\0"s},
      {"-z with a last string without NUL", {"--zero-terminated"}, "b\0a"s, "a\0b\0"s},
      {"an empty input gives nothing", {}, "", ""},
      {"the explicit window algorithm", {"--algorithm", "ombrelis"}, "b\na\n", "a\nb\n"},
      {"the explicit parallel algorithm", {"--algorithm", "ombrelis-parallel"}, "b\na\n", "a\nb\n"},
      {"one thread", {"--parallel=1", "--depth=1"}, "Ab\nB\nAa\n", "Ab\nAa\nB\n"},
      {"more threads than processors", {"--parallel", "100000"}, "b\na\n", "a\nb\n"},
      {"the window's routine takes --parallel", {"--algorithm=ombrelis", "--parallel=4"}, "b\na\n", "a\nb\n"},
      {"options after operands", {"-", "--descending"}, "a\nb\n", "b\na\n"},
  };
  for (const SortCase& c : cases) {
    std::vector<std::string> arguments = {"sort"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The arguments are passed as separate words without a shell, so neither "-" nor an empty
    // value needs quoting.
    const Outcome outcome = Cli(arguments, c.input);
    EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.expected) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
  }
}

// A full path, because Run does not search PATH.
const char* const kGnuSort = "/usr/bin/sort";

// The variables are tried in the usual order, LC_ALL, then LC_COLLATE, then LANG, and an empty one
// counts as not set. In C the capitals come before the small letters and "été", which begins with
// the byte C3, after all ASCII; in French "a" comes before "A" and "ete" just before "été".
TEST_F(CliTest, QuickSortOrdersByTheLocaleFromTheEnvironment) {
  struct LocaleCase {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::string input = "b\nB\na\nA\n\xC3\xA9t\xC3\xA9\nete\n";  // "été" in UTF-8
  // The empty values are needed: they stand before the machine's own settings, which would
  // otherwise decide instead of the variable the case is about.
  const LocaleCase cases[] = {
      {{"LC_ALL=C"}, {}, "A\nB\na\nb\nete\n\xC3\xA9t\xC3\xA9\n"},
      {{"LC_ALL=fr_FR.UTF-8"}, {}, "a\nA\nb\nB\nete\n\xC3\xA9t\xC3\xA9\n"},
      {{"LC_ALL=", "LC_COLLATE=fr_FR.UTF-8"}, {"--descending"}, "\xC3\xA9t\xC3\xA9\nete\nB\nb\nA\na\n"},
      {{"LC_ALL=", "LC_COLLATE=", "LANG=C"}, {"--descending"}, "\xC3\xA9t\xC3\xA9\nete\nb\na\nB\nA\n"},
  };
  for (const LocaleCase& c : cases) {
    std::vector<std::string> arguments = {"sort", "--algorithm", "quicksort"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Cli(arguments, input, c.environment);
    EXPECT_EQ(outcome.status, 0) << c.environment.back() << outcome.err;
    // The last entry is the one that decides the locale, so it names the case.
    EXPECT_EQ(outcome.out, c.expected) << c.environment.back();
  }
}

// French words with accents, capitals and ligatures, one per line.
const char* const kFrenchWords[] = {
    "école",   "École",   "écolier", "eau",    "Eau",    "été",      "Été",   "étage", "être", "ete",
    "abeille", "Abeille", "à",       "a",      "A",      "ça",       "cote",  "côte",  "coté", "côté",
    "zèbre",   "Zèbre",   "naïf",    "naif",   "Noël",   "noel",     "île",   "ile",   "mûr",  "mur",
    "déjà",    "deja",    "défaut",  "garçon", "garcon", "élève",    "Élève", "éleve", "œuf",  "Œuvre",
    "oeuf",    "ÿ",       "y",       "æ",      "ae",     "Ångström", "angle", "Ça",    "çà",   "Déjà",
};

// Code points below 256 as Latin-1 bytes; the words that have others are left out.
std::optional<std::string> Latin1(const std::string& utf8) {
  // The lead bytes C2 and C3 cover U+0080 to U+00FF. For "é", C3 A9, the low two bits of C3 give
  // C0 and the low six of A9 give 29, together E9. "œ" is C5 93, above that range, so its words
  // yield nothing.
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
      // The index moves past the second byte here, so that the loop does not take it for a
      // character of its own.
      out += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The prefix QuickSort collates with ICU, GNU sort with the C library: on words of letters, accents
// and case they agree, in the UTF-8 locale and in the 8-bit one.
TEST_F(CliTest, QuickSortOfFrenchWordsMatchesGnuSortInTheSameLocale) {
  // The 8-bit file is shorter than the other by "œuf" and "Œuvre", which Latin-1 cannot write;
  // both programs read the same file, so the comparison stays fair.
  std::string utf8, latin1;
  for (const char* word : kFrenchWords) {
    utf8 += std::string(word) + "\n";
    if (const auto bytes = Latin1(word)) latin1 += *bytes + "\n";
  }
  WriteFile(Path("utf8"), utf8);
  WriteFile(Path("latin1"), latin1);
  fs::create_directories(Path("tmp"));
  for (const auto& [locale, file] :
       {std::pair{"fr_FR.UTF-8", "utf8"}, std::pair{"fr_FR.ISO-8859-1", "latin1"}}) {
    for (const char* direction : {"--stable", "--reverse"}) {
      // -s takes away GNU sort's last comparison by bytes, so strings that collate as equal keep
      // their input order as they do here. With it, "--stable" changes nothing more and serves as
      // the ascending pass.
      const Outcome gnu = Run(kGnuSort, {"-s", direction, Path(file)}, "", {"LC_ALL="s + locale});
      ASSERT_EQ(gnu.status, 0) << gnu.err;
      ASSERT_EQ(gnu.err, "") << "is the locale " << locale << " installed (scripts/setup.sh)?";
      // In memory, and in runs of a word or two merged by the same collation.
      for (const char* budget : {"1G", "1b"}) {
        const Outcome ours =
            Cli({"sort", "--algorithm", "quicksort", "-S", budget, "-T", Path("tmp"), direction, Path(file)},
                "", {"LC_ALL="s + locale});
        EXPECT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.out, gnu.out) << locale << " " << direction << " -S " << budget;
      }
    }
  }
  // Checked once at the end: no pass, not even one that merged runs from disk, may leave a file.
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

// Where the two collations part: ICU weighs spaces and punctuation before every letter, where the C
// library looks at them only once the letters tie; ICU puts a byte that is no UTF-8 character after
// every letter, where the C library skips it or puts it first.
TEST_F(CliTest, QuickSortDiffersFromGnuSortOnPunctuationAndMalformedBytes) {
  const std::vector<std::string> environment = {"LC_ALL=fr_FR.UTF-8"};
  const std::string punctuation = "ab\na c\na-b\n";
  // By its letters alone the input reads "ab", "ac", "ab". The C library therefore puts "a c" last
  // and settles the tie between "a-b" and "ab" afterwards, while ICU sees the space and the hyphen
  // at the second place and puts both strings before "ab".
  EXPECT_EQ(Cli({"sort", "--algorithm", "quicksort"}, punctuation, environment).out, "a c\na-b\nab\n");
  EXPECT_EQ(Run(kGnuSort, {"-s"}, punctuation, environment).out, "a-b\nab\na c\n");
  // Three ways of not being UTF-8: E9 announces following bytes that do not come, FF is never
  // valid, and C3 is cut off by the end of its line.
  const std::string malformed = "b\n\xE9t\xE9\nz\n\xFF\na\n\xC3\n";
  EXPECT_EQ(Cli({"sort", "--algorithm", "quicksort"}, malformed, environment).out,
            "a\nb\nz\n\xC3\n\xE9t\xE9\n\xFF\n");
  EXPECT_EQ(Run(kGnuSort, {"-s"}, malformed, environment).out, "\xFF\n\xC3\na\nb\n\xE9t\xE9\nz\n");
}

// Ranks that make every middle pivot of the prefix QuickSort the largest string of its range, so that
// each partition splits off one string and the recursion goes one level deeper per string.
std::string AgainstTheMiddlePivot(int n) {
  // slot[i] is the original position of the string that the exchanges so far have brought to i.
  // Each round gives the greatest rank left to whatever stands in the middle, then exchanges it
  // with the last as the sort will. For n = 4 the ranks are 1, 3, 0, 2: the middle of the four is
  // 3; after the exchange 1, 2, 0 has 2 in its middle; then 1, 0 has 1.
  std::vector<int> slot(static_cast<size_t>(n)), rank(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) slot[static_cast<size_t>(i)] = i;
  for (int last = n - 1; last >= 0; --last) {
    // The partition of 0..last exchanges the middle item, the largest, with the last one.
    const auto middle = static_cast<size_t>(last / 2);
    rank[static_cast<size_t>(slot[middle])] = last;
    // Must follow the assignment above: it takes the ranked string out of the range 0..last - 1
    // that the next round looks at.
    std::swap(slot[middle], slot[static_cast<size_t>(last)]);
  }
  std::string text;
  char line[16];
  for (const int r : rank) {
    // The zeros in front make the order of the bytes that of the numbers. Seven digits, the line
    // feed and the final NUL take 9 of the 16 bytes.
    std::snprintf(line, sizeof line, "%07d\n", r);
    text += line;
  }
  return text;
}

TEST_F(CliTest, QuickSortSurvivesItsWorstCaseRecursion) {
  // 4,000 nested calls need more stack than the testing build's margin (256 KiB; frames take at least
  // 128 bytes, several times more under the address sanitizer); the sort still ends, because the
  // stack is sized from the count. Overflowing a whole 8 MiB takes some 65,000 levels, and this
  // recursion costs a comparison per string per level: billions of comparisons, too slow for a test.
  constexpr int kCount = 4000;
  const std::string input = AgainstTheMiddlePivot(kCount);
  // The ranks are a permutation of 0 to 3999, so the sorted text is simply every number in turn.
  std::string sorted;
  char line[16];
  for (int r = 0; r < kCount; ++r) {
    std::snprintf(line, sizeof line, "%07d\n", r);
    sorted += line;
  }
  // The budget is given: the default one is a share of the memory free at the moment, and on a busy
  // machine it could cut the input into runs, each too short to recurse this deep.
  const Outcome outcome =
      Run(OMBRELIS_CLI_TESTING, {"sort", "--algorithm", "quicksort", "-S", "1G"}, input, {"LC_ALL=C"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // A plain comparison inside EXPECT_TRUE, so that a failure does not print two texts of 32,000
  // bytes. The tests on large outputs below do the same.
  EXPECT_TRUE(outcome.out == sorted);
}

TEST_F(CliTest, SortReadsEveryFileInOrderWithStandardInputForDash) {
  // The end of a file ends its string even without a line feed: "b" must not join the "c" that
  // standard input brings next. The inputs are thus d, b, then c, e, then a.
  WriteFile(Path("one"), "d\nb");  // its last string has no line feed
  WriteFile(Path("two"), "a\n");
  const Outcome outcome = Cli({"sort", Path("one"), "-", Path("two")}, "c\ne\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "a\nb\nc\nd\ne\n");
}

// A file big enough to be read by several threads at once: strings of every length, cut wherever the
// parts and the read chunks happen to end.
TEST_F(CliTest, SortOfALargeFileEqualsTheSortOfItsLines) {
  // A fixed seed gives the same file on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::string> lines;
  std::string text;
  while (text.size() < (34u << 20)) {
    // Lengths go from 0 to 399, so --depth 400 covers every string whole and a plain sort of the
    // lines is a valid reference. At some 200 bytes a line the 34 MiB hold about 178,000 lines.
    // Three letters only make long shared beginnings frequent.
    std::string line(random() % 400, 'a');
    for (char& c : line) c = static_cast<char>('a' + random() % 3);
    text += line + "\n";
    lines.push_back(std::move(line));
  }
  text.pop_back();  // the last string ends without a line feed
  WriteFile(Path("large"), text);
  const Outcome outcome = Cli({"sort", "--depth", "400", Path("large")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // std::string compares its characters as unsigned bytes and puts a prefix first, the tool's own
  // rules. std::sort is not stable, but lines equal over their whole length cannot be told apart.
  std::sort(lines.begin(), lines.end());
  std::string expected;
  // Each line gets its line feed, the last one too: the tool ends its output with one although the
  // input did not.
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_TRUE(outcome.out == expected) << "the output differs from the sorted lines";
}

// The default engine and the window's routine put the same lines in the same order, whatever the
// number of threads; the file is large enough for the threads to share the work.
TEST_F(CliTest, EveryThreadCountSortsLikeTheWindowsRoutine) {
  const Outcome generated = Cli({"generate", "--count", "200000", "--length", "12", "--seed", "4"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  std::string text = generated.out;
  // A line takes 13 bytes, so the step of 91 touches every seventh one. The line feed put over its
  // fifth character cuts 12 characters into strings of 4 and 7, both shorter than the depth of 9.
  for (size_t at = 0; at + 13 <= text.size(); at += 13 * 7) text[at + 4] = '\n';  // shorter lines too
  WriteFile(Path("lines"), text);
  // Strings that agree on their first 9 characters tie, so the comparison also covers their input
  // order, which threads sharing the work could easily disturb.
  const Outcome window =
      Cli({"sort", "--algorithm", "ombrelis", "--depth", "9", "--descending", Path("lines")});
  ASSERT_EQ(window.status, 0) << window.err;
  // A sort only moves strings, so the size must not change. This also keeps two empty outputs from
  // passing as equal below.
  ASSERT_EQ(window.out.size(), text.size());
  for (const char* threads : {"--parallel=1", "--parallel=2", "--parallel=7"}) {
    const Outcome parallel = Cli({"sort", threads, "--depth", "9", "--descending", Path("lines")});
    ASSERT_EQ(parallel.status, 0) << threads << parallel.err;
    EXPECT_TRUE(parallel.out == window.out) << threads << ": the output differs from the window's routine";
  }
}

TEST_F(CliTest, SortSurvivesARecursionDeeperThanAnOrdinaryStack) {
  // Two strings that differ only at their last character make the bucket sort go one level deeper for
  // each character: far more than 8 MB of stack.
  const std::string common(100'000, 'a');
  // The strings differ at character 100,001, so the depth must reach beyond it; with a smaller one
  // they would tie and come out in input order, "b" first.
  const Outcome outcome = Cli({"sort", "--depth", "200000"}, common + "b\n" + common + "a\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out == common + "a\n" + common + "b\n");
}

// ------------------------------------------------------------------------- sort as sort(1) does

// What the testing build's "announced" sort writes to standard error each time it runs.
const char* const kAnnouncement = "tri annoncé";

// Lines of many byte values (all but the line feed and \x01, which the reference's key fields use),
// empty ones, duplicates, shared prefixes and NULs; the last without its terminator.
std::string MixedLines(unsigned seed, int count, char terminator) {
  // The same seed, count and terminator give the same text again, so both programs can be judged
  // on one file and a failure can be repeated.
  std::mt19937 random(seed);
  const std::string prefixes[] = {"", "ab", "abab", "Z\xE9t\xE9 ", "\xFF\xFE"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = prefixes[random() % 5];
    const size_t length = random() % 9;
    for (size_t k = 0; k < length; ++k) {
      const unsigned pick = random() % 8;
      // Half of the characters are a, b or c, which makes duplicates and shared beginnings likely;
      // one in eight is NUL, and the others are any byte.
      char c = static_cast<char>(pick < 4 ? 'a' + random() % 3 : pick == 4 ? '\0' : random() % 256);
      // Replacing the terminator keeps the number of strings equal to count. For NUL-terminated
      // text the NULs drawn above become "q" as well, while line feeds are replaced for either
      // terminator.
      if (c == '\n' || c == '\x01' || c == terminator) c = 'q';
      line += c;
    }
    text += line + terminator;
  }
  text.pop_back();
  return text;
}

// Runs a program through the shell with limits set first ("ulimit -n 20"), output to a file.
Outcome LimitedRun(const std::string& limits, const std::string& command) {
  // The limits hold for the shell that std::system starts and for what it launches, not for the
  // test itself. The caller puts its redirections in the command: only the status is filled here,
  // and out and err stay empty.
  const std::string script = limits + "; " + command;
  Outcome outcome;
  const int status = std::system(script.c_str());
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// Single quotes protect everything but a single quote, so each of those closes the quoted part,
// adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool FolderIsEmpty(const fs::path& dir) { return fs::is_empty(dir); }

TEST_F(CliTest, SortGivesGnuSortsOutputOverATableOfOptions) {
  // The first file has its NULs inside lines that end with a line feed; the second uses NUL as the
  // terminator, for the cases with -z.
  WriteFile(Path("mixed"), MixedLines(3, 600, '\n'));
  WriteFile(Path("zero"), MixedLines(4, 300, '\0'));
  // Sorted inputs for the merges, as GNU sort sorts them.
  for (const char* part : {"m1", "m2", "m3"}) {
    // The seed is the code of the digit in the name, '1' being 49, so the three files come from
    // seeds 49, 50 and 51 and differ.
    WriteFile(Path(std::string(part) + ".in"), MixedLines(static_cast<unsigned>(part[1]), 150, '\n'));
    const Outcome sorted = Run(kGnuSort, {"-s", Path(std::string(part) + ".in")}, "", {"LC_ALL=C"});
    ASSERT_EQ(sorted.status, 0);
    WriteFile(Path(part), sorted.out);
  }
  const std::string mixed = Path("mixed"), zero = Path("zero");
  const std::string m1 = Path("m1"), m2 = Path("m2"), m3 = Path("m3");
  fs::create_directories(Path("tmp"));
  const std::string tmp = Path("tmp");
  // A second folder for the case with two -T options; both have to be empty after each case.
  fs::create_directories(Path("tmp2"));
  const std::string tmp2 = Path("tmp2");
  struct GnuCase {
    std::vector<std::string> ours;
    std::vector<std::string> gnu;
  };
  // The prefix of --depth N is GNU's key of the first N characters of a field that is the whole line.
  const auto firstCharacters = [](int n) { return "-k1.1,1." + std::to_string(n); };
  // The tool keeps ties in input order by itself, so GNU sort is given -s to do the same. The
  // cases with -u leave it out, since -u already drops GNU's last comparison. For --depth 3 the
  // key is -k1.1,1.3 with \x01 as separator, a byte no line holds, so the first field is the whole
  // line.
  const GnuCase cases[] = {
      {{mixed}, {"-s", mixed}},
      {{"-s", mixed}, {"-s", mixed}},
      {{"-r", mixed}, {"-s", "-r", mixed}},
      {{"--descending", mixed}, {"-s", "-r", mixed}},
      {{"-u", mixed}, {"-u", mixed}},
      {{"-ru", mixed}, {"-r", "-u", mixed}},
      {{"--uniq", "--rev", mixed}, {"-r", "-u", mixed}},
      {{"--depth", "3", mixed}, {"-s", "-t", "\x01", firstCharacters(3), mixed}},
      {{"--depth=3", "-r", mixed}, {"-s", "-r", "-t", "\x01", firstCharacters(3), mixed}},
      {{"--depth", "2", "-u", mixed}, {"-u", "-t", "\x01", firstCharacters(2), mixed}},
      {{"-S", "1K", "-T", tmp, mixed}, {"-s", mixed}},
      {{"-S", "1K", "-T", tmp, "-T", tmp2, mixed}, {"-s", mixed}},
      {{"-S1K", "-T", tmp, "-ru", mixed}, {"-r", "-u", mixed}},
      {{"--buffer-size=2K", "-T", tmp, "--depth", "4", mixed},
       {"-s", "-t", "\x01", firstCharacters(4), mixed}},
      {{"-S", "3K", "-T", tmp, "--batch-size=2", "-r", "--depth", "2", mixed},
       {"-s", "-r", "-t", "\x01", firstCharacters(2), mixed}},
      {{mixed, m1, mixed}, {"-s", mixed, m1, mixed}},
      {{"-m", m1, m2, m3}, {"-s", "-m", m1, m2, m3}},
      {{"--merge", "-u", m1, m2, m3, m1}, {"-m", "-u", m1, m2, m3, m1}},
      {{"-m", "--batch-size", "2", "-T", tmp, m1, m2, m3}, {"-s", "-m", m1, m2, m3}},
      {{"-z", zero}, {"-s", "-z", zero}},
      {{"-zr", "-S", "1K", "-T", tmp, zero}, {"-s", "-z", "-r", zero}},
      {{"-zu", zero}, {"-z", "-u", zero}},
  };
  for (const GnuCase& c : cases) {
    std::vector<std::string> arguments = {"sort"};
    arguments.insert(arguments.end(), c.ours.begin(), c.ours.end());
    const Outcome ours = Cli(arguments);
    // LC_ALL=C makes GNU sort compare bytes, the order of the tool's default algorithm; another
    // locale would collate.
    const Outcome gnu = Run(kGnuSort, c.gnu, "", {"LC_ALL=C"});
    std::string shown;
    for (const std::string& a : c.ours) shown += a + " ";
    // The reference comes first: if GNU sort refused its options, comparing the outputs would mean
    // nothing.
    ASSERT_EQ(gnu.status, 0) << shown << gnu.err;
    EXPECT_EQ(ours.status, 0) << shown << ours.err;
    EXPECT_TRUE(ours.out == gnu.out) << shown << ": the output differs from GNU sort's";
    EXPECT_EQ(ours.err, "") << shown;
    // After every case and not only at the end, so that a file left behind is blamed on the
    // options that left it.
    EXPECT_TRUE(FolderIsEmpty(tmp) && FolderIsEmpty(tmp2)) << shown << ": temporary files left";
  }
}

TEST_F(CliTest, SortWithATinyBudgetTakesEveryByteValue) {
  // Every byte value, in lines of every length from empty to long, most of them past the budget.
  std::string text;
  for (int length = 0; length < 300; ++length) {
    for (int k = 0; k < length; ++k) text += static_cast<char>((length * 7 + k * 13) % 256);
    text += '\n';
  }
  std::replace(text.begin(), text.end() - 1, '\n', 'n');
  text += "no final line feed";
  WriteFile(Path("bytes"), text);
  fs::create_directories(Path("tmp"));
  for (const char* budget : {"1b", "1K", "64K"}) {
    for (const char* direction : {"--stable", "--reverse"}) {
      // Both programs get the same direction word; "--stable" leaves the order ascending.
      const Outcome ours = Cli({"sort", "-S", budget, "-T", Path("tmp"), direction, Path("bytes")});
      const Outcome gnu = Run(kGnuSort, {"-s", direction, Path("bytes")}, "", {"LC_ALL=C"});
      EXPECT_EQ(ours.status, 0) << budget << ours.err;
      EXPECT_TRUE(ours.out == gnu.out) << budget << direction;
      EXPECT_TRUE(FolderIsEmpty(Path("tmp"))) << budget;
    }
  }
}

TEST_F(CliTest, OutputMayBeOneOfTheInputsAndIsReplacedOnlyOnSuccess) {
  fs::create_directories(Path("tmp"));
  for (const char* budget : {"1G", "1K"}) {
    // Both files are written again for each budget, as the commands below replace them.
    WriteFile(Path("a"), "c\na\nb\n");
    WriteFile(Path("b"), "d\nb\n");
    // The output is also the first input, so it must not be emptied before it has been read: c, a,
    // b and d, b have to give a, b, b, c, d.
    const Outcome inPlace =
        Cli({"sort", "-S", budget, "-T", Path("tmp"), "-o", Path("a"), Path("a"), Path("b")});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(ReadFile(Path("a")), "a\nb\nb\nc\nd\n") << budget;
    // A merge needs sorted inputs, so b is put in order first; a is already sorted by the command
    // before. Here the output is the last input and its name is attached to -o: a, b, b, c, d with
    // b, d gives seven strings.
    WriteFile(Path("b"), "b\nd\n");
    const Outcome merged = Cli({"sort", "-m", "-o" + Path("b").string(), Path("a"), Path("b")});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(ReadFile(Path("b")), "a\nb\nb\nb\nc\nd\nd\n") << budget;
  }
  WriteFile(Path("kept"), "old contents\n");
  // The unreadable file comes after a good one, so the command fails once it has something to
  // sort, and the target must still hold its old text.
  const Outcome failed = Cli({"sort", "-o", Path("kept"), Path("a"), Path("missing")});
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("impossible de lire"), std::string::npos) << failed.err;
  EXPECT_EQ(ReadFile(Path("kept")), "old contents\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // The exact list of names shows that no working file is left beside the target either. The three
  // standard streams are those of Run.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "kept", "stderr", "stdin", "stdout", "tmp"}));
}

TEST_F(CliTest, CheckFindsTheFirstDisorderLikeGnuSort) {
  struct CheckCase {
    std::string input;
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  // Only the first disorder counts: in a, c, b, A the message names string 3, "b", and not 4. With
  // -u two equal neighbours are a disorder, so the second "b" of a, b, b is reported. -C and its
  // long forms give the status without the message.
  const CheckCase cases[] = {
      {"a\nb\nb\n", {"-c"}, 0, ""},
      {"", {"--check"}, 0, ""},
      {"a\nc\nb\nA\n", {"-c"}, 1, ":3 : désordre : b\n"},
      {"a\nc\nb\n", {"-C"}, 1, ""},
      {"a\nc\nb\n", {"--check=quiet"}, 1, ""},
      {"a\nc\nb\n", {"--check=silent"}, 1, ""},
      {"a\nb\nb\n", {"-cu"}, 1, ":3 : désordre : b\n"},
      {"c\nb\nb\na\n", {"-c", "-r"}, 0, ""},
      {"ab\naa\n", {"-c", "--depth", "1"}, 0, ""},
      {"ab\naa\n", {"-c"}, 1, ":2 : désordre : aa\n"},
      {"a\0c\0b\0"s, {"-cz"}, 1, ":3 : désordre : b\n"},
  };
  for (const CheckCase& c : cases) {
    WriteFile(Path("checked"), c.input);
    std::vector<std::string> arguments = {"sort"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(Path("checked"));
    const Outcome ours = Cli(arguments);
    std::vector<std::string> gnuArguments = c.options;
    // GNU sort has no --depth, so a depth of 1 becomes a key of the first character alone, with -s
    // so that the rest of the line does not break the tie between "ab" and "aa".
    if (gnuArguments.size() > 1 && gnuArguments[1] == "--depth") gnuArguments = {"-c", "-s", "-k1.1,1.1"};
    gnuArguments.push_back(Path("checked"));
    const Outcome gnu = Run(kGnuSort, gnuArguments, "", {"LC_ALL=C"});
    // Both programs are held to the status written in the table, so an error in the table itself
    // would show on GNU's side.
    EXPECT_EQ(ours.status, c.status) << c.input << ours.err;
    EXPECT_EQ(gnu.status, c.status) << c.input << gnu.err;
    EXPECT_EQ(ours.out, "");
    const std::string expected =
        c.message.empty() ? "" : "ombrelis-cli sort : " + Path("checked").string() + c.message;
    EXPECT_EQ(ours.err, expected) << c.input;
  }
  // Standard input is named "-" in the message.
  const Outcome fromInput = Cli({"sort", "-c"}, "b\na\n");
  EXPECT_EQ(fromInput.err, "ombrelis-cli sort : -:2 : désordre : a\n");
}

// More runs, and more inputs of a merge, than the process may open files at once.
TEST_F(CliTest, MergesInSeveralPassesUnderAFileLimit) {
  // Every line ends with its own number, so no two are equal and the sorted text does not depend
  // on the order in which the parts are read. One expected output therefore serves both commands.
  std::string all;
  std::vector<std::string> parts;
  for (int k = 0; k < 40; ++k) {
    std::string part;
    // Part k takes k, k + 40, k + 80 and so on, 50 lines each. The remainder by 97 put in front
    // means that neither the parts nor the whole are sorted yet.
    for (int i = k; i < 2000; i += 40) part += std::to_string(i % 97) + "-" + std::to_string(i) + "\n";
    WriteFile(Path("part" + std::to_string(k)), part);
    // GNU sort may write over its own input, so each part is sorted in place.
    const Outcome sorted =
        Run(kGnuSort, {"-s", "-o", Path("part" + std::to_string(k)), Path("part" + std::to_string(k))}, "",
            {"LC_ALL=C"});
    ASSERT_EQ(sorted.status, 0);
    parts.push_back(Path("part" + std::to_string(k)));
    all += part;
  }
  WriteFile(Path("all"), all);
  fs::create_directories(Path("tmp"));
  const Outcome expected = Run(kGnuSort, {"-s", Path("all")}, "", {"LC_ALL=C"});
  // Forty inputs against a limit of 20 open files, standard streams included: a single pass cannot
  // open them all.
  std::string merge = ShellQuoted(OMBRELIS_CLI) + " sort -m -T " + ShellQuoted(Path("tmp"));
  for (const std::string& part : parts) merge += " " + ShellQuoted(part);
  // The whole text is about 15 KB, several times the 2K budget, so it has to go through runs on
  // disk.
  const std::string runs = ShellQuoted(OMBRELIS_CLI) + " sort -S 2K -T " + ShellQuoted(Path("tmp")) + " " +
                           ShellQuoted(Path("all"));
  for (const std::string& command : {merge, runs}) {
    const Outcome outcome = LimitedRun(
        "ulimit -n 20", command + " > " + ShellQuoted(Path("out")) + " 2> " + ShellQuoted(Path("err")));
    EXPECT_EQ(outcome.status, 0) << command << ReadFile(Path("err"));
    EXPECT_TRUE(ReadFile(Path("out")) == expected.out) << command;
    EXPECT_TRUE(FolderIsEmpty(Path("tmp")));
  }
}

// Runs of a few lines, each longer than a merge's read buffer, so that the runs of a merge are open
// together; the limits on open files leave room for two to about ten at once, and the run counts
// cross those fan-ins and their squares. The output goes through a replaced file, one descriptor more.
TEST_F(CliTest, RunCountsAroundTheFanInThatAFileLimitLeavesMergeEveryLineOnce) {
  fs::create_directories(Path("tmp"));
  const std::string cli = ShellQuoted(OMBRELIS_CLI);
  for (const int count : {10, 15, 20, 25, 30, 40, 50, 60, 80, 130}) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      std::string line = std::to_string(i);
      // The key takes five values, in the order a, c, e, b, d, so most lines tie at depth 1. The
      // number after it shows whether tied lines kept their input order across the passes of the
      // merge.
      line.insert(line.begin(), static_cast<char>('a' + i * 7 % 5));
      line.resize(8 << 10, '.');
      text += line + "\n";
    }
    WriteFile(Path("input"), text);
    const Outcome expected = Run(kGnuSort, {"-s", "-k1.1,1.1", Path("input")}, "", {"LC_ALL=C"});
    ASSERT_EQ(expected.status, 0);
    for (const char* limit : {"ulimit -n 14", "ulimit -n 16", "ulimit -n 20"}) {
      // Standard error goes to a file by way of the shell, as LimitedRun returns the status alone.
      const Outcome outcome =
          LimitedRun(limit, cli + " sort -S 64K --depth 1 -T " + ShellQuoted(Path("tmp")) + " -o " +
                                ShellQuoted(Path("out")) + " " + ShellQuoted(Path("input")) + " 2> " +
                                ShellQuoted(Path("err")));
      EXPECT_EQ(outcome.status, 0) << limit << ", " << count << " lines: " << ReadFile(Path("err"));
      EXPECT_TRUE(ReadFile(Path("out")) == expected.out) << limit << ", " << count << " lines";
      EXPECT_TRUE(FolderIsEmpty(Path("tmp"))) << limit << ", " << count << " lines";
    }
  }
}

TEST_F(CliTest, AFullDiskGivesOneLineStatusTwoAndLeavesNothingBehind) {
  std::string text;
  // 7919 shares no factor with 6000, so the numbers are 0 to 5999 once each, out of order. The
  // text comes to about 160 KB, more than the 100 blocks that the cases with a file limit allow.
  for (int i = 0; i < 6000; ++i) text += std::to_string((i * 7919) % 6000) + " a line of some length\n";
  WriteFile(Path("input"), text);
  WriteFile(Path("target"), "previous\n");
  fs::create_directories(Path("tmp"));
  const std::string cli = ShellQuoted(OMBRELIS_CLI);
  const std::string err = " 2> " + ShellQuoted(Path("err"));
  // The limits come first in the shell's script; "true" stands for none. The message is a part of
  // the one line expected.
  struct DiskCase {
    std::string limits;
    std::string command;
    std::string message;
  };
  const DiskCase cases[] = {
      // The runs fit under the limit; the merged ones do not.
      {"ulimit -f 100",
       cli + " sort -S 8K --batch-size 2 -T " + ShellQuoted(Path("tmp")) + " -o " +
           ShellQuoted(Path("target")) + " " + ShellQuoted(Path("input")),
       "erreur d'écriture sur le fichier temporaire"},
      // Sorted in memory whatever the machine has free at the moment: only the target is written.
      {"ulimit -f 100",
       cli + " sort -S 1G -o " + ShellQuoted(Path("target")) + " " + ShellQuoted(Path("input")),
       "« " + Path("target").string() + " » : fichier trop grand"},
      {"true", cli + " sort " + ShellQuoted(Path("input")) + " > /dev/full",
       "erreur d'écriture sur la sortie standard : plus de place sur le périphérique"},
      {"true",
       cli + " sort -S 8K -T " + ShellQuoted(Path("tmp")) + " " + ShellQuoted(Path("input")) + " > /dev/full",
       "erreur d'écriture sur la sortie standard : plus de place sur le périphérique"},
  };
  for (const DiskCase& c : cases) {
    const Outcome outcome = LimitedRun(c.limits, c.command + err);
    const std::string message = ReadFile(Path("err"));
    // Passing the limit on a file's size raises SIGXFSZ, which by default kills the process. A
    // status of 2 with one line shows that it ended as an ordinary write error instead.
    EXPECT_EQ(outcome.status, 2) << c.command << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(Occurrences(message, "\n"), 1u) << message;
    // Holds for all the cases: those with -o must leave the target as it was, and the others never
    // name it.
    EXPECT_EQ(ReadFile(Path("target")), "previous\n");
    EXPECT_TRUE(FolderIsEmpty(Path("tmp"))) << c.command;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
    // LimitedRun creates no stream files of its own, so the four names are all there may be.
    EXPECT_EQ(entries, 4u) << "a temporary file beside the target is left";  // input, target, tmp, err
  }
}

// Under a small address-space limit the reader threads of a large file cannot all start (each
// stack is 8 MB); the sort goes on without them and ends with one clear line, not an abort.
TEST_F(CliTest, ReaderThreadsRefusedByTheSystemEndInOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#endif
  // 134 million empty lines make a file of 134 MB, while the limit of 100,000 KiB is about 102 MB:
  // the contents alone do not fit, whatever the number of threads.
  WriteFile(Path("empty-lines"), std::string(134'000'000, '\n'));
  const Outcome outcome =
      LimitedRun("ulimit -v 100000", ShellQuoted(OMBRELIS_CLI) + " sort " + ShellQuoted(Path("empty-lines")) +
                                         " > /dev/null 2> " + ShellQuoted(Path("err")));
  const std::string message = ReadFile(Path("err"));
  EXPECT_EQ(outcome.status, 2) << message;
  // The whole text is compared, so a second line from another thread or from the runtime would
  // fail the test.
  EXPECT_EQ(message, "ombrelis-cli sort : Mémoire insuffisante\n");
}

// A sort stopped by a signal while it reads, with runs already on disk, leaves no temporary file.
TEST_F(CliTest, AnInterruptedSortLeavesNoTemporaryFile) {
  const fs::path fifo = Path("fifo");
  const fs::path tmp = Path("tmp");
  fs::create_directories(tmp);
  for (const int signal : {SIGINT, SIGTERM}) {
    // Made anew for each signal, as the end of the loop removes it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string program = OMBRELIS_CLI;
    std::vector<std::string> words = {program, "sort", "-S", "4K", "-T", tmp.string(), fifo.string()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Opening a pipe for writing waits until a reader has opened it, so the program is known to be
    // running and reading from here on.
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::string lines;
    // The 5,000 numbers take 23,890 bytes. That is almost six times the 4K budget, enough for
    // several runs, and less than the 64 KiB a pipe holds by default on Linux, so the write does
    // not depend on how fast the program reads.
    for (int i = 0; i < 5000; ++i) lines += std::to_string(i * 31 % 5000) + "\n";
    ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // The reader keeps waiting for more; wait until its runs are on disk.
    size_t runFiles = 0;
    // At most 1,000 waits of 10 ms, ten seconds in all. The files are counted afresh each time, at
    // any depth below the folder.
    for (int tries = 0; tries < 1000 && runFiles < 2; ++tries) {
      runFiles = 0;
      for (const auto& entry : fs::recursive_directory_iterator(tmp)) runFiles += entry.is_regular_file();
      if (runFiles < 2) usleep(10'000);
    }
    EXPECT_GE(runFiles, 2u);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    // Only after the child has ended: closing the pipe sooner would give it the end of its input,
    // and it could finish the sort normally.
    close(writer);
    fs::remove(fifo);
    // The program must die of the signal itself; one that cleaned up and then called exit(130)
    // would not pass. This is what lets a shell see that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(FolderIsEmpty(tmp)) << "signal " << signal;
  }
}

// ---------------------------------------------------------------------------------------- errors

struct ErrorCase {
  // The whole command line in some tests; in others only the options that follow "bench", or just
  // the name of an algorithm.
  std::vector<std::string> arguments;
  int status;
  std::string message;  // part of the one line on standard error
};

TEST_F(CliTest, RefusesBadCommandLinesAndUnreadableFilesWithOneLine) {
  WriteFile(Path("readable"), "a\n");
  // The bounds are tested one step outside: 2147483648 and -2147483649 are the first values that
  // 32 bits cannot hold. Control characters in an argument must come back escaped, or a message
  // would spread over two lines. The list of 2,000,000,000 by 2,000,000,000 characters is 4e18
  // bytes, which still fits in 64 signed bits but in no memory.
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
      {{"bench", "--algorithm", "ombrelis,,std-sort"}, 2, "liste invalide pour « --algorithm »"},
      {{"bench", "--algorithm", "ombrelis,ombrelis"}, 2, "algorithme nommé deux fois"},
      {{"bench", "--algorithm", "bogo"}, 2, "algorithme inconnu « bogo »"},
      {{"bench", "--runs", "0"}, 2, "au moins un essai"},
      {{"bench", "--count", "-1"}, 2, "ne peut pas être négatif"},
      {{"bench", "--seed", "0x10"}, 2, "valeur invalide pour « --seed »"},
      {{"bench", "extra"}, 2, "argument inattendu « extra »"},
      {{"sweep", "--factor", "1"}, 2, "au moins 2"},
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
      {{"sort", "-k2"}, 2, "option « -k » non proposée : pas de clés"},
      {{"sort", "-rn"}, 2, "option « -n » non proposée : pas de tri numérique"},
      {{"sort", "--general-numeric-sort"}, 2, "option « -g » non proposée"},
      {{"sort", "--ignore-c"}, 2, "option « -f » non proposée : la casse compte toujours"},
      {{"sort", "-t,"}, 2, "option « -t » non proposée"},
      {{"sort", "-M"}, 2, "option « -M » non proposée"},
      {{"sort", "-V"}, 2, "option « -V » non proposée"},
      {{"sort", "-h"}, 2, "option « -h » non proposée"},
      {{"sort", "-R"}, 2, "option « -R » non proposée"},
      {{"sort", "-b"}, 2, "option « -b » non proposée"},
      {{"sort", "-d"}, 2, "option « -d » non proposée"},
      {{"sort", "-i"}, 2, "option « -i » non proposée"},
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
      {{"sort", "-T", Path("no/such/dir"), "-S", "1b", Path("readable"), Path("readable")},
       2,
       "impossible de créer un fichier temporaire dans « " + Path("no/such/dir").string() + " »"},
      {{"bench", "--count", "2000000000", "--length", "2000000000"}, 1, "Mémoire insuffisante"},
      {{"bench", "--json", Path("no/such/dir/out.json")}, 2, "impossible d'écrire"},
  };
  for (const ErrorCase& c : cases) {
    const Outcome outcome = Cli(c.arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(outcome.status, c.status) << shown << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << shown << outcome.err;
    EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << shown << outcome.err;
    // Nothing may reach standard output, where another program could take it for a result.
    EXPECT_EQ(outcome.out, "") << shown;
  }
}

TEST_F(CliTest, ExtremeDepthsAreAccepted) {
  // Both ends of the 32-bit range, just inside the values refused in the table above, and a plus
  // sign, which is allowed when digits follow it.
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
    // Help that was asked for is a result: it goes to standard output with status 0, and standard
    // error stays empty.
    EXPECT_EQ(outcome.err, "");
  }
  EXPECT_NE(Cli({"bench", "--help"}).out.find("multikey-quicksort"), std::string::npos);
  const Outcome version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("ombrelis-cli ") + kVersion + "\n");
}

// Output that cannot be written fails the command, whichever it is: one line and status 2, never a
// success with the output silently lost.
TEST_F(CliTest, OutputThatCannotBeWrittenIsReportedWithStatusTwo) {
  // Each of these prints something, so none can succeed without a usable output. Only sort needs
  // the two lines given as input.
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
  // The two causes differ in kind: the device accepts the open and refuses the data, while a
  // closed descriptor refuses the write itself.
  const std::pair<Output, std::string> outputs[] = {
      {Output::FullDevice, "plus de place sur le périphérique"},
      {Output::Closed, "descripteur de fichier invalide"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    for (const auto& [output, cause] : outputs) {
      const Outcome outcome = Run(OMBRELIS_CLI, arguments, "b\na\n", {}, output);
      const std::string shown = arguments.front() + " " + arguments.back() + " (" + cause + ")";
      EXPECT_EQ(outcome.status, 2) << shown << outcome.err;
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
  // A system gives a newly opened file the lowest free number, which is 1 here. Without care the
  // first report file would become standard output, and the text for people would land in the
  // middle of it.
  const Outcome outcome =
      Run(OMBRELIS_CLI,
          {"bench", "--count", "10", "--runs", "2", "--json", Path("runs.json"), "--csv", Path("runs.csv")},
          "", {}, Output::Closed);
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  const std::string json = ReadFile(Path("runs.json"));
  // accept says whether the text parses without throwing, so a stray line in the file gives a
  // readable failure.
  EXPECT_TRUE(nlohmann::json::accept(json)) << json;
  const std::vector<std::string> csv = Lines(ReadFile(Path("runs.csv")));
  // The heading and the two runs.
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_TRUE(csv[0].starts_with("algorithm,run,")) << csv[0];
}

// Failures from outside the tool's own errors (the system refusing a thread, a standard exception,
// something thrown that is no exception at all) end the same way: one French line, status 1.
TEST_F(CliTest, EveryOtherFailureEndsInOneLine) {
  const ErrorCase cases[] = {
      {{"failing-thread"},
       1,
       "ombrelis-cli bench : erreur du système : ressource temporairement indisponible"},
      {{"failing-range"}, 1, "ombrelis-cli bench : erreur interne inattendue : vector::_M_range_check"},
      {{"failing-number"}, 1, "ombrelis-cli bench : erreur interne inattendue"},
  };
  for (const ErrorCase& c : cases) {
    // The table's first argument is the name of the algorithm, one that only the testing build
    // knows and that fails on purpose.
    const Outcome outcome = Run(
        OMBRELIS_CLI_TESTING, {"bench", "--count", "10", "--runs", "1", "--algorithm", c.arguments.front()});
    EXPECT_EQ(outcome.status, c.status) << c.arguments.front();
    // The whole of standard error is compared, so nothing may follow or precede the line.
    EXPECT_EQ(outcome.err, c.message + "\n");
  }
}

// The columns a terminal gives a line of UTF-8 text: one for each character, as every character of
// the help texts is a narrow one.
size_t Columns(const std::string& line) {
  // Every byte counts but those of the form 10xxxxxx, which continue a character. "é" is C3 A9: C3
  // counts, A9 does not, so it takes one column.
  return static_cast<size_t>(std::count_if(
      line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The names the tool's help lists in its "Commandes :" section, one at the start of each entry.
std::vector<std::string> ListedCommands(const std::string& help) {
  // Stays empty when the heading is missing, which the caller has to notice.
  std::vector<std::string> commands;
  const std::vector<std::string> lines = Lines(help);
  auto line = std::find(lines.begin(), lines.end(), "Commandes :");
  if (line == lines.end()) return commands;
  // The section ends at the first empty line. An entry has exactly two spaces before its name,
  // while the further lines of a description are indented more and are skipped: "  sort   ..."
  // gives "sort".
  for (++line; line != lines.end() && !line->empty(); ++line) {
    if (line->starts_with("  ") && line->size() > 2 && line->at(2) != ' ')
      commands.push_back(line->substr(2, line->find(' ', 2) - 2));
  }
  return commands;
}

TEST_F(CliTest, HelpOfTheToolAndOfEveryCommandFitsEightyColumns) {
  const std::string toolHelp = Cli({"--help"}).out;
  const std::vector<std::string> commands = ListedCommands(toolHelp);
  // The four known commands must be found, or a change in the layout of the help would leave the
  // list empty and the width check below would cover one text only.
  for (const char* command : {"sort", "bench", "sweep", "generate"}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command << toolHelp;
  }
  std::vector<std::vector<std::string>> helpCalls = {{"--help"}};
  // Built from the help itself, so a command added later is checked without touching this test.
  for (const std::string& command : commands) helpCalls.push_back({command, "--help"});
  for (const std::vector<std::string>& arguments : helpCalls) {
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments.front();
    ASSERT_FALSE(outcome.out.empty()) << arguments.front();
    for (const std::string& line : Lines(outcome.out)) {
      EXPECT_LE(Columns(line), 80u) << arguments.front() << ": " << line;
    }
  }
}

TEST_F(CliTest, EveryMistakePointsToAHelpThatExists) {
  const std::vector<std::vector<std::string>> mistakes = {
      {"shuffle"}, {"--bogus"}, {"-z"}, {"sort", "--bogus"}, {"bench", "--runs", "0"}, {"generate", "extra"}};
  // The help named in each message is taken out of it and run, so a message cannot point to a
  // command that does not exist.
  for (const std::vector<std::string>& arguments : mistakes) {
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments.front();
    const std::string opening = "(voir « ombrelis-cli ", closing = " »)\n";
    const size_t from = outcome.err.find(opening);
    ASSERT_NE(from, std::string::npos) << outcome.err;
    ASSERT_TRUE(outcome.err.ends_with(closing)) << outcome.err;
    // What lies between the opening and the closing is the list of arguments: "sort --help" gives
    // two words, "--help" one.
    const size_t words = from + opening.size();
    const std::vector<std::string> helpCall =
        Words(outcome.err.substr(words, outcome.err.size() - closing.size() - words));
    const Outcome help = Cli(helpCall);
    EXPECT_EQ(help.status, 0) << outcome.err;
    EXPECT_TRUE(help.out.starts_with("Usage : ombrelis-cli")) << outcome.err;
  }
  EXPECT_EQ(Cli({"shuffle"}).err,
            "ombrelis-cli : commande inconnue « shuffle » (voir « ombrelis-cli --help »)\n");
  EXPECT_NE(Cli({"sort", "--bogus"}).err.find("(voir « ombrelis-cli sort --help »)"), std::string::npos);
}

// ------------------------------------------------------------------------------------- generate

TEST_F(CliTest, GenerateMakesTheWindowsStringsAndRepeatsAGivenSeed) {
  const Outcome first = Cli({"generate", "--count", "50", "--length", "12", "--seed", "9"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 50u);
  for (const std::string& line : lines) {
    // One capital and then eleven small letters, a to z only.
    const bool windowString =
        line.size() == 12 && std::isupper(line[0]) &&
        std::all_of(line.begin() + 1, line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    EXPECT_TRUE(windowString) << line;
  }
  EXPECT_EQ(Cli({"generate", "--count", "50", "--length", "12", "--seed", "9"}).out, first.out);
  // With 50 random strings of 12 letters two seeds cannot reasonably give the same text, so equal
  // outputs would mean that the seed is ignored.
  EXPECT_NE(Cli({"generate", "--count", "50", "--length", "12", "--seed", "10"}).out, first.out);
}

// ---------------------------------------------------------------------------------------- bench

const char* const kByteOrderAlgorithms = "ombrelis,std-sort,std-stable-sort,multikey-quicksort";
// Includes quicksort, whose order follows the locale, so tests using this list check more than the
// order of bytes.
const char* const kEveryAlgorithm =
    "ombrelis,quicksort,std-sort,std-stable-sort,multikey-quicksort,ombrelis-parallel,boost-string-sort,"
    "std-sort-parallel";

TEST_F(CliTest, BenchPrintsTheWindowsLineForEveryRunThenTheStatistics) {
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
  // The name used on the command line and the label printed for it.
  const std::pair<const char*, const char*> algorithms[] = {{"ombrelis", "Ombrelis"},
                                                            {"std-sort", "std::sort"},
                                                            {"std-stable-sort", "std::stable_sort"},
                                                            {"multikey-quicksort", "Multikey QuickSort"}};
  const std::vector<std::string> lines = Lines(outcome.out);
  for (const auto& [name, label] : algorithms) {
    for (int run = 1; run <= 3; ++run) {
      // The total is the count times the length, 300 x 20 = 6000.
      const std::string start = name + " essai "s + std::to_string(run) +
                                "/3 : 300 x 20 caractères = 6000 triés par " + label + " en ";
      const auto line = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.starts_with(start); });
      ASSERT_NE(line, lines.end()) << start << "\n" << outcome.out;
      EXPECT_NE(line->find(" ms (Hors affichage du résultat) ; mesure précise : "), std::string::npos)
          << *line;
      EXPECT_TRUE(line->ends_with(" ms")) << *line;
    }
  }
  EXPECT_EQ(Occurrences(outcome.out, "  médiane "), 4u);
  // Each mean with its deviation, and each of the three ratios with its uncertainty.
  EXPECT_EQ(Occurrences(outcome.out, " ± "), 7u);
  EXPECT_EQ(Occurrences(outcome.out, "  aberrantes  "), 4u);
  EXPECT_EQ(Occurrences(outcome.out, "chaînes/s ; "), 4u);
  // Four algorithms leave three comparisons, as one of them is what the others are measured
  // against.
  EXPECT_EQ(Occurrences(outcome.out, "× plus rapide que"), 3u);
  EXPECT_NE(outcome.out.find("Vérification : toutes les sorties"), std::string::npos);

  const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("runs.json")));
  const nlohmann::json& parameters = json.at("parameters");
  EXPECT_EQ(parameters.at("count"), 300);
  EXPECT_EQ(parameters.at("length"), 20);
  EXPECT_EQ(parameters.at("depth"), 5);
  EXPECT_EQ(parameters.at("seed"), 11);
  EXPECT_TRUE(json.at("machine").contains("cpu") && json.at("machine").contains("cores"));
  EXPECT_TRUE(json.contains("compiler") && json.contains("build_type"));
  ASSERT_EQ(json.at("algorithms").size(), 4u);
  size_t timedRuns = 0;
  for (const nlohmann::json& algorithm : json.at("algorithms")) {
    EXPECT_TRUE(algorithm.contains("median_ns"));
    // Adds 1 for each run that has a time; the total must be four algorithms at three runs,
    // warm-ups not counted.
    for (const nlohmann::json& run : algorithm.at("runs")) timedRuns += run.contains("nanoseconds");
    // The runs after two warm-ups sort the lists of seeds 13, 14 and 15.
    EXPECT_EQ(algorithm.at("runs").at(0).at("seed"), 13);
  }
  EXPECT_EQ(timedRuns, 12u);
  const std::vector<std::string> csv = Lines(ReadFile(Path("runs.csv")));
  // The heading and the 12 timed runs.
  ASSERT_EQ(csv.size(), 13u);
  EXPECT_TRUE(csv[0].starts_with("algorithm,run,count,length,depth,direction,seed,nanoseconds,"));
  // Run 1 has seed 13, which is 11 plus the two warm-ups; the 1 before it is the direction,
  // ascending here.
  EXPECT_TRUE(csv[1].starts_with("ombrelis,1,300,20,5,1,13,"));
}

TEST_F(CliTest, BenchCheckPassesForEveryAlgorithmBothWays) {
  // The check must follow the order each algorithm promises: in the French locale quicksort
  // collates while the others still compare bytes.
  for (const char* locale : {"LC_ALL=C", "LC_ALL=fr_FR.UTF-8"}) {
    // A depth of 3 on strings of 6 makes ties: 2,000 strings share 26 x 26 x 26 = 17,576 possible
    // beginnings, so some will surely meet, and stability is checked too.
    for (const char* direction : {"--depth=3", "--descending"}) {
      const Outcome outcome = Cli({"bench", "--algorithm", kEveryAlgorithm, "--count", "2000", "--length",
                                   "6", direction, "--runs", "2", "--check"},
                                  "", {locale});
      EXPECT_EQ(outcome.status, 0) << locale << direction << outcome.err;
    }
  }
}

TEST_F(CliTest, OneRunIsCountedInTheSingular) {
  const Outcome outcome = Cli({"bench", "--count", "10", "--runs", "1", "--warmup", "0", "--seed", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("1 essai (+ 0 d'échauffement)")) << outcome.out;
  // Both the opening line and the line of each algorithm must use the singular; the search below
  // rules the plural out everywhere.
  EXPECT_NE(outcome.out.find("Ombrelis (ombrelis), 1 essai :\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("1 essais"), std::string::npos) << outcome.out;
}

TEST_F(CliTest, BenchCheckCatchesAWrongResult) {
  // The first case keeps the default warm-up and is caught there, which shows that warm-ups are
  // checked as well; the second has none and is caught in run 1. For stability, depth 1 leaves
  // only 26 capitals for 100 strings, so ties are certain.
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
    std::vector<std::string> arguments = {"bench", "--check", "--count", "100"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // Without --check the same faults go unnoticed.
  EXPECT_EQ(Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "faulty-order", "--count", "100"}).status, 0);
}

// ---------------------------------------------------------------------------------------- sweep

TEST_F(CliTest, SweepWritesMediansAndDrawsThem) {
  const fs::path plot = Path("l'allure \"finale\".svg");  // quotes in the name reach gnuplot intact
  const Outcome outcome =
      Cli({"sweep", "--algorithm", "ombrelis,std-sort", "--from", "100", "--to", "500", "--factor", "2",
           "--length", "30", "--runs", "2", "--seed", "1", "--plot", plot});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> csv = Lines(outcome.out);
  ASSERT_EQ(csv.size(), 7u) << outcome.out;
  EXPECT_EQ(csv[0], "algorithm,count,length,depth,runs,seed,median_ns,ns_per_string,kind,input");
  const char* const expected[][2] = {{"ombrelis", "100"}, {"ombrelis", "200"}, {"ombrelis", "400"},
                                     {"std-sort", "100"}, {"std-sort", "200"}, {"std-sort", "400"}};
  for (size_t i = 1; i < csv.size(); ++i) {
    const std::vector<std::string> fields = Fields(csv[i]);
    // The last field, the input file, is empty for random lists.
    ASSERT_EQ(fields.size(), 9u) << csv[i];
    EXPECT_EQ(fields[8], "letters");
    EXPECT_TRUE(csv[i].ends_with(",letters,")) << csv[i];
    EXPECT_EQ(fields[0], expected[i - 1][0]);
    EXPECT_EQ(fields[1], expected[i - 1][1]);
    // The length and the runs as given, the default depth of 250, and the seed.
    EXPECT_EQ(fields[2] + "," + fields[3] + "," + fields[4] + "," + fields[5], "30,250,2,1");
    EXPECT_TRUE(IsNumber(fields[6]) && IsNumber(fields[7])) << csv[i];
  }
  const std::string svg = ReadFile(plot);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("std-sort"), std::string::npos);
}

TEST_F(CliTest, SweepTitlesCannotSmuggleGnuplotCommands) {
  // The file that the command hidden in the locale's name would create.
  const fs::path witness = Path("witness");
  // The value of LC_ALL holds a line feed and then a gnuplot system command. Copied as it is into
  // a script, the line feed would end the title and gnuplot would run touch; the picture must be
  // drawn all the same, and witness must not appear.
  const Outcome outcome = Cli({"sweep", "--algorithm", "quicksort", "--from", "10", "--to", "20", "--runs",
                               "1", "--plot", Path("t.svg")},
                              "", {"LC_ALL=fr_FR.UTF-8\nsystem 'touch " + witness.string() + "'\n"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(ReadFile(Path("t.svg")).find("<svg"), std::string::npos);
  EXPECT_FALSE(fs::exists(witness));
}

TEST_F(CliTest, SweepWithoutGnuplotSaysHowToInstallItBeforeAnyTrial) {
  WriteFile(Path("m.csv"), "previous\n");
  // PATH names a folder that does not exist, so gnuplot cannot be found. The tool itself still
  // starts, as Run gives its path.
  const Outcome outcome = Run(OMBRELIS_CLI_TESTING,
                              {"sweep", "--algorithm", "announced", "--from", "10", "--to", "20", "--runs",
                               "1", "--csv", Path("m.csv"), "--plot", Path("m.png")},
                              "", {"PATH=" + Path("empty").string()});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("sudo apt-get install gnuplot-nox"), std::string::npos) << outcome.err;
  // "announced" writes a line each time it sorts, so its absence proves that the refusal came
  // before any work. Other tests use it in the same way.
  EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  // The CSV could have been written without gnuplot, but the command fails as a whole and leaves
  // the earlier file alone.
  EXPECT_EQ(ReadFile(Path("m.csv")), "previous\n");
  EXPECT_FALSE(fs::exists(Path("m.png")));
}

}  // namespace

// ------------------------------------------------------------- data kinds, files and reports

TEST_F(CliTest, BenchInputTakesTheLinesOfAFileAsSortReadsThem) {
  struct InputCase {
    std::string bytes;
    std::vector<std::string> extra;
    // The strings expected and their characters, terminators not counted.
    int32_t strings;
    int64_t characters;
  };
  // In the first case the strings have 2, 0, 3, 3 and 4 characters, 12 in all. With -z the line
  // feed is an ordinary character, so "a\nb" and "c" make 4. A --count above the number of lines
  // takes them all: 9 asked of three lines gives 3.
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
  for (const InputCase& c : cases) {
    WriteFile(Path("lines"), c.bytes);
    std::vector<std::string> arguments = {
        "bench", "--input",  Path("lines"), "--algorithm", kEveryAlgorithm, "--runs",
        "2",     "--warmup", "0",           "--check",     "--json",        Path("r.json")};
    // The options of the case come last, after those shared by all the cases.
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const Outcome outcome = Cli(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("2 essais (+ 0 d'échauffement) de " + std::to_string(c.strings) +
                                        " chaînes de « " + Path("lines").string() + " », profondeur 250"))
        << outcome.out;
    // Strings from a file have no common length, so the line gives the sum of their characters in
    // place of the product printed for random lists.
    EXPECT_NE(outcome.out.find("ombrelis essai 2/2 : " + std::to_string(c.strings) + " chaînes (" +
                               std::to_string(c.characters) + " caractères) triées par Ombrelis en "),
              std::string::npos)
        << outcome.out;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("r.json")));
    EXPECT_EQ(json.at("parameters").at("count"), c.strings);
    EXPECT_EQ(json.at("parameters").at("input"), Path("lines").string());
    // Nothing is drawn at random here, so a seed in the report would mislead.
    EXPECT_FALSE(json.at("parameters").contains("seed"));
  }
}

TEST_F(CliTest, BenchInputMistakesAreOneLine) {
  WriteFile(Path("lines"), "a\n");
  // A file that cannot be read gives 1 in bench, where sort gives 2; options that contradict each
  // other give 2 in both.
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
    EXPECT_EQ(Occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
}

TEST_F(CliTest, EveryDataKindPassesTheCheckOfEveryAlgorithm) {
  for (const char* kind : {"letters", "dna", "bytes", "common-prefix", "few-distinct", "words", "paths"}) {
    // A depth of 250 is already the default and covers 12 characters with room to spare, so the
    // first pass is simply the ascending one.
    for (const char* direction : {"--depth=250", "--descending"}) {
      const Outcome outcome = Cli({"bench", "--kind", kind, "--algorithm", kEveryAlgorithm, "--count", "400",
                                   "--length", "12", direction, "--runs", "1", "--warmup", "0", "--check"});
      EXPECT_EQ(outcome.status, 0) << kind << direction << outcome.err;
      EXPECT_NE(outcome.out.find("Vérification : toutes les sorties"), std::string::npos) << kind;
    }
  }
}

TEST_F(CliTest, GenerateMakesEveryKindFromItsSeed) {
  const Outcome dna = Cli({"generate", "--kind", "dna", "--count", "5", "--length", "7", "--seed", "3"});
  ASSERT_EQ(dna.status, 0) << dna.err;
  const std::vector<std::string> lines = Lines(dna.out);
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 7u);
    EXPECT_EQ(line.find_first_not_of("ACGT"), std::string::npos) << line;
  }
  EXPECT_EQ(Cli({"generate", "--kind", "dna", "--count", "5", "--length", "7", "--seed", "3"}).out, dna.out);
  // Bytes hold line feeds, so they go out NUL-terminated only.
  const Outcome refused = Cli({"generate", "--kind", "bytes"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("ajoutez -z"), std::string::npos) << refused.err;
  const Outcome bytes =
      Cli({"generate", "--kind", "bytes", "-z", "--count", "4", "--length", "30", "--seed", "1"});
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  // Four strings of 30 bytes, each with its NUL.
  ASSERT_EQ(bytes.out.size(), 4u * 31);
  // A NUL must stand at 30, 61, 92 and 123 and nowhere else: one inside a string would cut it in
  // two for whoever reads the output with -z.
  for (size_t i = 0; i < bytes.out.size(); ++i) EXPECT_EQ(bytes.out[i] == '\0', i % 31 == 30) << i;
  const Outcome paths = Cli({"generate", "--kind", "paths", "--count", "20", "--seed", "2"});
  ASSERT_EQ(paths.status, 0) << paths.err;
  for (const std::string& line : Lines(paths.out)) EXPECT_TRUE(line.starts_with("/usr/")) << line;
}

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
  const auto row = [&](const std::string& name) {
    // The bars at both ends of the row lack a space on one side and are not counted, so five
    // separators mean six cells.
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.starts_with("| `" + name + "` | ") && l.ends_with(" |") && Occurrences(l, " | ") == 5;
    });
  };
  // Exactly one row, so an algorithm neither goes missing nor appears twice.
  EXPECT_EQ(row("ombrelis"), 1) << report;
  EXPECT_EQ(row("std-sort"), 1) << report;
  EXPECT_NE(report.find("score z modifié"), std::string::npos);
}

TEST_F(CliTest, BenchWarnsOfOutliersWithTheUsualAdvice) {
  // With 8 runs and no warm-up, the "sur 8" of the message is the number of timed runs.
  const Outcome outcome = Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "noisy", "--count", "10",
                                                     "--runs", "8", "--warmup", "0"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("  Attention : "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("valeurs aberrantes sur 8 (score z modifié au-delà de 3,5)"), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("fermez les autres programmes et augmentez --runs"), std::string::npos)
      << outcome.out;
}

TEST_F(CliTest, HugeRunCountsAreRefusedBeforeAnyTrial) {
  // 1000001 is the first count refused, so the limit itself is tested; 2147483647 is the largest
  // 32-bit value, which a reservation of memory made before the check would feel.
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
    arguments.push_back("--algorithm=announced");
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  }
}

// Every name in the folder but the test's own standard streams.
std::vector<std::string> FolderNames(const fs::path& folder) {
  // The iterator also gives names that begin with a dot, so a hidden working file would be seen.
  // The names are sorted because a folder gives them in no fixed order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "stdin" && name != "stdout" && name != "stderr") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CliTest, ReportsOfAFailedRunLeaveThePreviousFilesAndNoOther) {
  // Old contents in all three files, so that an emptied or replaced report can be told from one
  // left alone.
  for (const char* name : {"r.json", "r.csv", "r.md"}) WriteFile(Path(name), "previous\n");
  const Outcome failed =
      Run(OMBRELIS_CLI_TESTING, {"bench", "--algorithm", "faulty-order", "--check", "--count", "50", "--json",
                                 Path("r.json"), "--csv", Path("r.csv"), "--markdown", Path("r.md")});
  // The failure has to be that of the check, status 1; with another cause the files below would
  // prove nothing.
  ASSERT_EQ(failed.status, 1) << failed.err;
  for (const char* name : {"r.json", "r.csv", "r.md"}) EXPECT_EQ(ReadFile(Path(name)), "previous\n") << name;
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"r.csv", "r.json", "r.md"}));
  // The same three files, now with a run that succeeds: this time each must be replaced, and no
  // working file may stay beside it.
  const Outcome done = Cli({"bench", "--count", "50", "--runs", "2", "--json", Path("r.json"), "--csv",
                            Path("r.csv"), "--markdown", Path("r.md")});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(nlohmann::json::parse(ReadFile(Path("r.json"))).at("algorithms").size(), 1u);
  // The heading and two runs.
  EXPECT_EQ(Lines(ReadFile(Path("r.csv"))).size(), 3u);
  EXPECT_TRUE(ReadFile(Path("r.md")).starts_with("# "));
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"r.csv", "r.json", "r.md"}));
}

TEST_F(CliTest, AStoppedRunLeavesThePreviousReportAndNoOtherFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    WriteFile(Path("r.json"), "previous\n");
    const std::string program = OMBRELIS_CLI_TESTING;
    std::vector<std::string> words = {program, "bench",  "--algorithm", "noisy",  "--count",
                                      "10",    "--runs", "100000",      "--json", Path("r.json")};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const fs::path out = Path("stdout");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Stopped once it is measuring, its report file then begun beside the target; a run that ends
    // before that fails the test instead of stalling it.
    int status = 0;
    bool ended = false;
    while (!ended && ReadFile(out).find("noisy essai 3/") == std::string::npos) {
      // WNOHANG returns 0 while the child runs and its number once it has ended, so the loop
      // notices an early end without waiting for it.
      ended = waitpid(child, &status, WNOHANG) == child;
      usleep(10'000);
    }
    // Must come before the kill: once waitpid has returned the child, its number may belong to
    // another process.
    ASSERT_FALSE(ended) << "the run ended before it was stopped: " << status;
    kill(child, signal);
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadFile(Path("r.json")), "previous\n");
    // Only the target may remain; a report begun beside it would show up here under its own name.
    EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"r.json"}));
    fs::remove(out);
  }
}

TEST_F(CliTest, SweepRefusesAnUnwritablePlotBeforeAnyTrial) {
  const fs::path folder = Path("locked");
  fs::create_directories(folder);
  // Two ways of being impossible to write: a folder that does not exist, and one that exists but
  // accepts no new file.
  const std::pair<fs::path, std::string> cases[] = {
      {Path("no/such/folder/p.svg"), "impossible d'écrire"},
      {folder / "p.svg", "impossible d'écrire"},
  };
  // Read and search without write, so the folder can be entered but nothing can be created in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  for (const auto& [plot, message] : cases) {
    if (plot.parent_path() == folder && geteuid() == 0) continue;  // root writes anywhere
    const Outcome outcome = Run(OMBRELIS_CLI_TESTING, {"sweep", "--algorithm", "announced", "--from", "10",
                                                       "--to", "20", "--runs", "1", "--plot", plot});
    EXPECT_EQ(outcome.status, 2) << plot;
    EXPECT_EQ(outcome.out, "") << "nothing on standard output, neither the CSV nor the picture";
    EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(kAnnouncement), std::string::npos) << outcome.err;
  }
  fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(CliTest, SweepOfAFileTakesItsGrowingFirstLinesAndPlotsTheRatio) {
  std::string text;
  // 37 shares no factor with 50, so the lines are the numbers 0 to 49 once each, out of order.
  for (int i = 0; i < 50; ++i) text += std::to_string((i * 37) % 50) + "\n";
  WriteFile(Path("lines"), text);
  const Outcome outcome =
      Cli({"sweep", "--input", Path("lines"), "--algorithm", "ombrelis,std-sort", "--from", "10", "--to",
           "1000", "--factor", "2", "--runs", "1", "--reference", "std-sort", "--plot", Path("p.svg")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> csv = Lines(outcome.out);
  ASSERT_EQ(csv.size(), 9u) << outcome.out;
  // Doubling from 10 gives 10, 20, 40 and then 80, which is more than the file has, so the last
  // size is the whole file, 50. Two algorithms at four sizes, with the heading, make nine lines.
  const char* const counts[] = {"10", "20", "40", "50"};
  for (size_t i = 1; i < csv.size(); ++i) {
    const std::vector<std::string> fields = Fields(csv[i]);
    // Ten fields where random lists show nine: the last one now holds the name of the file, so
    // Fields does not lose it.
    ASSERT_EQ(fields.size(), 10u) << csv[i];
    EXPECT_EQ(fields[1], counts[(i - 1) % 4]) << csv[i];
    EXPECT_EQ(fields[2], "") << "no length of its own";
    EXPECT_EQ(fields[9], Path("lines").string());
  }
  const std::string svg = ReadFile(Path("p.svg"));
  EXPECT_NE(svg.find("Temps / temps de std-sort"), std::string::npos);
  EXPECT_NE(svg.find("de « " + Path("lines").string() + " »"), std::string::npos);
  EXPECT_EQ(Cli({"sweep", "--reference", "std-sort", "--plot", Path("q.svg")}).status, 2);
  // Only ombrelis is measured here, so there is no time of std-sort to divide by.
  EXPECT_EQ(Cli({"sweep", "--algorithm", "ombrelis", "--reference", "std-sort"}).status, 2);
}
