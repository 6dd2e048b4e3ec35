// ombrelis-cli sort as a user runs it: the window's orders, sort(1)'s options against GNU sort,
// files larger than memory and the faults they meet.
#include <algorithm>
#include <random>

#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

struct SortCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string expected;
};

TEST_F(CliTest, SortsItsInputByTheWindowsRules) {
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
    const Outcome outcome = Cli(arguments, c.input);
    EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.expected) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
  }
}

const char* const kGnuSort = "/usr/bin/sort";

TEST_F(CliTest, QuickSortOrdersByTheLocaleFromTheEnvironment) {
  struct LocaleCase {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::string input = "b\nB\na\nA\n\xC3\xA9t\xC3\xA9\nete\n";  // "été" in UTF-8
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
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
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
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

// Where the two collations part: ICU weighs spaces and punctuation before every letter, where the C
// library looks at them only once the letters tie; ICU puts a byte that is no UTF-8 character after
// every letter, where the C library skips it or puts it first.
TEST_F(CliTest, QuickSortDiffersFromGnuSortOnPunctuationAndMalformedBytes) {
  const std::vector<std::string> environment = {"LC_ALL=fr_FR.UTF-8"};
  const std::string punctuation = "ab\na c\na-b\n";
  EXPECT_EQ(Cli({"sort", "--algorithm", "quicksort"}, punctuation, environment).out, "a c\na-b\nab\n");
  EXPECT_EQ(Run(kGnuSort, {"-s"}, punctuation, environment).out, "a-b\nab\na c\n");
  const std::string malformed = "b\n\xE9t\xE9\nz\n\xFF\na\n\xC3\n";
  EXPECT_EQ(Cli({"sort", "--algorithm", "quicksort"}, malformed, environment).out,
            "a\nb\nz\n\xC3\n\xE9t\xE9\n\xFF\n");
  EXPECT_EQ(Run(kGnuSort, {"-s"}, malformed, environment).out, "\xFF\n\xC3\na\nb\n\xE9t\xE9\nz\n");
}

// Ranks that make every middle pivot of the prefix QuickSort the largest string of its range, so that
// each partition splits off one string and the recursion goes one level deeper per string.
std::string AgainstTheMiddlePivot(int n) {
  std::vector<int> slot(static_cast<size_t>(n)), rank(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) slot[static_cast<size_t>(i)] = i;
  for (int last = n - 1; last >= 0; --last) {
    // The partition of 0..last exchanges the middle item, the largest, with the last one.
    const auto middle = static_cast<size_t>(last / 2);
    rank[static_cast<size_t>(slot[middle])] = last;
    std::swap(slot[middle], slot[static_cast<size_t>(last)]);
  }
  std::string text;
  char line[16];
  for (const int r : rank) {
    std::snprintf(line, sizeof line, "%07d\n", r);
    text += line;
  }
  return text;
}

// In a UTF-8 locale --depth counts characters, never part of one, for every algorithm: each case
// tells apart a depth of N characters from one of N bytes.
TEST_F(CliTest, DepthCountsCharactersInAUtf8Locale) {
  struct DepthCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string expected;
  };
  const std::string e = "\xC3\xA9", egrave = "\xC3\xA8", euro = "\xE2\x82\xAC", euroSign = "\xE2\x82\xA0";
  const std::string grin = "\xF0\x9F\x98\x80", beam = "\xF0\x9F\x98\x81", stray = "\xC3";
  const DepthCase cases[] = {
      {"a 2-byte character whole", {"--depth", "1"}, e + "a\n" + egrave + "b\n", egrave + "b\n" + e + "a\n"},
      {"a 3-byte character whole", {"--depth=1"}, euro + "x\n" + euroSign + "y\n", euroSign + "y\n" + euro + "x\n"},
      {"a 4-byte character whole", {"--depth", "1"}, beam + "a\n" + grin + "b\n", grin + "b\n" + beam + "a\n"},
      {"ties past the depth keep their order", {"--depth", "2"}, "a" + e + "1\na" + e + "0\n", "a" + e + "1\na" + e + "0\n"},
      {"a byte of no character is one character", {"--depth", "3"}, e + stray + "b\n" + e + stray + "a\n",
       e + stray + "a\n" + e + stray + "b\n"},
      {"so is each byte of a cut sequence", {"--depth", "2"}, "\xE2\x82" "b\n\xE2\x82" "a\n", "\xE2\x82" "b\n\xE2\x82" "a\n"},
      {"descending", {"--depth", "1", "-r"}, egrave + "b\n" + e + "a\n" + e + "c\n", e + "a\n" + e + "c\n" + egrave + "b\n"},
      {"unique", {"--depth", "1", "-u"}, e + "b\n" + e + "a\n" + egrave + "c\n", egrave + "c\n" + e + "b\n"},
      {"the window's routine", {"--algorithm", "ombrelis", "--depth", "1"}, e + "a\n" + egrave + "b\n",
       egrave + "b\n" + e + "a\n"},
      {"the QuickSort's collation of whole characters", {"--algorithm", "quicksort", "--depth", "1"},
       "b\n\xC3\xA0" "a\n", "\xC3\xA0" "a\nb\n"},
      {"a currency sign before letters", {"--algorithm", "quicksort", "--depth", "1"}, "b\n" + euro + "x\n",
       euro + "x\nb\n"},
      {"an emoji before letters", {"--algorithm", "quicksort", "--depth", "1"}, "b\n" + grin + "x\n", grin + "x\nb\n"},
      {"a stray byte after every letter", {"--algorithm", "quicksort", "--depth", "2"}, stray + "a\nb\n",
       "b\n" + stray + "a\n"},
  };
  for (const DepthCase& c : cases) {
    std::vector<std::string> arguments = {"sort"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Cli(arguments, c.input, {"LC_ALL=fr_FR.UTF-8"});
    EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.expected) << c.name;
  }
  // An 8-bit locale reads a byte as a character: "é" in Latin-1 is one byte, and C3 A9 two.
  const Outcome bytes = Cli({"sort", "--depth", "1"}, e + "a\n" + egrave + "b\n", {"LC_ALL=fr_FR.ISO-8859-1"});
  EXPECT_EQ(bytes.out, e + "a\n" + egrave + "b\n");
}

// The runs on disk, their merge, -u and -c cut lines to the depth as the sort in memory does, checked
// against a stable sort of the lines' first characters, each line built from known characters.
TEST_F(CliTest, DepthInCharactersHoldsThroughRunsMergeUniqueAndCheck) {
  const std::vector<std::string> characters = {"a", "e", "\xC3\xA9", "\xC3\xA8", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3"};
  constexpr size_t kDepth = 2;
  std::mt19937 random(11);
  std::vector<std::pair<std::string, std::string>> lines;  // the line's first characters, the line
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    std::string line, cut;
    const size_t length = 1 + random() % 4;
    for (size_t k = 0; k < length; ++k) {
      const std::string& character = characters[random() % characters.size()];
      line += character;
      if (k < kDepth) cut += character;
    }
    lines.emplace_back(cut, line);
    input += line + "\n";
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string sorted, unique;
  for (size_t i = 0; i < lines.size(); ++i) {
    sorted += lines[i].second + "\n";
    if (i == 0 || lines[i].first != lines[i - 1].first) unique += lines[i].second + "\n";
  }
  WriteFile(Path("lines"), input);
  fs::create_directories(Path("tmp"));
  const std::vector<std::string> utf8 = {"LC_ALL=fr_FR.UTF-8"};
  const std::vector<std::string> depth = {"--depth", std::to_string(kDepth)};
  const auto sort = [&](std::vector<std::string> options) {
    options.insert(options.begin(), "sort");
    options.insert(options.end(), depth.begin(), depth.end());
    options.push_back(Path("lines"));
    return Cli(options, "", utf8);
  };
  EXPECT_EQ(sort({}).out, sorted);
  EXPECT_EQ(sort({"--algorithm", "ombrelis"}).out, sorted);
  EXPECT_EQ(sort({"-S", "64K", "-T", Path("tmp"), "--batch-size=2"}).out, sorted);
  EXPECT_EQ(sort({"-u"}).out, unique);
  EXPECT_EQ(sort({"-u", "-S", "64K", "-T", Path("tmp")}).out, unique);
  WriteFile(Path("lines"), sorted);
  EXPECT_EQ(sort({"-c"}).status, 0);
  WriteFile(Path("lines"), std::string("\xC3\xA9\n\xC3\xA8\n"));
  EXPECT_EQ(sort({"-C"}).status, 1);
}

TEST_F(CliTest, QuickSortSurvivesItsWorstCaseRecursion) {
  // 4,000 nested calls need more stack than the testing build's margin (256 KiB; frames take at least
  // 128 bytes, several times more under the address sanitizer); the sort still ends, because the
  // stack is sized from the count. Overflowing a whole 8 MiB takes some 65,000 levels, and this
  // recursion costs a comparison per string per level: billions of comparisons, too slow for a test.
  constexpr int kCount = 4000;
  const std::string input = AgainstTheMiddlePivot(kCount);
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
  EXPECT_TRUE(outcome.out == sorted);
}

TEST_F(CliTest, SortReadsEveryFileInOrderWithStandardInputForDash) {
  WriteFile(Path("one"), "d\nb");  // its last string has no line feed
  WriteFile(Path("two"), "a\n");
  const Outcome outcome = Cli({"sort", Path("one"), "-", Path("two")}, "c\ne\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "a\nb\nc\nd\ne\n");
}

// A file big enough to be read by several threads at once: strings of every length, cut wherever the
// parts and the read chunks happen to end.
TEST_F(CliTest, SortOfALargeFileEqualsTheSortOfItsLines) {
  std::mt19937 random(7);
  std::vector<std::string> lines;
  std::string text;
  while (text.size() < (34u << 20)) {
    std::string line(random() % 400, 'a');
    for (char& c : line) c = static_cast<char>('a' + random() % 3);
    text += line + "\n";
    lines.push_back(std::move(line));
  }
  text.pop_back();  // the last string ends without a line feed
  WriteFile(Path("large"), text);
  const Outcome outcome = Cli({"sort", "--depth", "400", Path("large")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::sort(lines.begin(), lines.end());
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_TRUE(outcome.out == expected) << "the output differs from the sorted lines";
}

// The default engine and the window's routine put the same lines in the same order, whatever the
// number of threads; the file is large enough for the threads to share the work.
TEST_F(CliTest, EveryThreadCountSortsLikeTheWindowsRoutine) {
  const Outcome generated = Cli({"generate", "--count", "200000", "--length", "12", "--seed", "4"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  std::string text = generated.out;
  for (size_t at = 0; at + 13 <= text.size(); at += 13 * 7) text[at + 4] = '\n';  // shorter lines too
  WriteFile(Path("lines"), text);
  const Outcome window =
      Cli({"sort", "--algorithm", "ombrelis", "--depth", "9", "--descending", Path("lines")});
  ASSERT_EQ(window.status, 0) << window.err;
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
  const Outcome outcome = Cli({"sort", "--depth", "200000"}, common + "b\n" + common + "a\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out == common + "a\n" + common + "b\n");
}

// ------------------------------------------------------------------------- sort as sort(1) does

// Lines of many byte values (all but the line feed and \x01, which the reference's key fields use),
// empty ones, duplicates, shared prefixes and NULs; the last without its terminator.
std::string MixedLines(unsigned seed, int count, char terminator) {
  std::mt19937 random(seed);
  const std::string prefixes[] = {"", "ab", "abab", "Z\xE9t\xE9 ", "\xFF\xFE"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = prefixes[random() % 5];
    const size_t length = random() % 9;
    for (size_t k = 0; k < length; ++k) {
      const unsigned pick = random() % 8;
      char c = static_cast<char>(pick < 4 ? 'a' + random() % 3 : pick == 4 ? '\0' : random() % 256);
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
  const std::string script = limits + "; " + command;
  Outcome outcome;
  const int status = std::system(script.c_str());
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST_F(CliTest, SortGivesGnuSortsOutputOverATableOfOptions) {
  WriteFile(Path("mixed"), MixedLines(3, 600, '\n'));
  WriteFile(Path("zero"), MixedLines(4, 300, '\0'));
  // Sorted inputs for the merges, as GNU sort sorts them.
  for (const char* part : {"m1", "m2", "m3"}) {
    WriteFile(Path(std::string(part) + ".in"), MixedLines(static_cast<unsigned>(part[1]), 150, '\n'));
    const Outcome sorted = Run(kGnuSort, {"-s", Path(std::string(part) + ".in")}, "", {"LC_ALL=C"});
    ASSERT_EQ(sorted.status, 0);
    WriteFile(Path(part), sorted.out);
  }
  const std::string mixed = Path("mixed"), zero = Path("zero");
  const std::string m1 = Path("m1"), m2 = Path("m2"), m3 = Path("m3");
  fs::create_directories(Path("tmp"));
  const std::string tmp = Path("tmp");
  fs::create_directories(Path("tmp2"));
  const std::string tmp2 = Path("tmp2");
  struct GnuCase {
    std::vector<std::string> ours;
    std::vector<std::string> gnu;
  };
  // The prefix of --depth N is GNU's key of the first N characters of a field that is the whole line.
  const auto firstCharacters = [](int n) { return "-k1.1,1." + std::to_string(n); };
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
    const Outcome gnu = Run(kGnuSort, c.gnu, "", {"LC_ALL=C"});
    std::string shown;
    for (const std::string& a : c.ours) shown += a + " ";
    ASSERT_EQ(gnu.status, 0) << shown << gnu.err;
    EXPECT_EQ(ours.status, 0) << shown << ours.err;
    EXPECT_TRUE(ours.out == gnu.out) << shown << ": the output differs from GNU sort's";
    EXPECT_EQ(ours.err, "") << shown;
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
    WriteFile(Path("a"), "c\na\nb\n");
    WriteFile(Path("b"), "d\nb\n");
    const Outcome inPlace =
        Cli({"sort", "-S", budget, "-T", Path("tmp"), "-o", Path("a"), Path("a"), Path("b")});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(ReadFile(Path("a")), "a\nb\nb\nc\nd\n") << budget;
    WriteFile(Path("b"), "b\nd\n");
    const Outcome merged = Cli({"sort", "-m", "-o" + Path("b").string(), Path("a"), Path("b")});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(ReadFile(Path("b")), "a\nb\nb\nb\nc\nd\nd\n") << budget;
  }
  WriteFile(Path("kept"), "old contents\n");
  const Outcome failed = Cli({"sort", "-o", Path("kept"), Path("a"), Path("missing")});
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("impossible de lire"), std::string::npos) << failed.err;
  EXPECT_EQ(ReadFile(Path("kept")), "old contents\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "kept", "stderr", "stdin", "stdout", "tmp"}));
}

TEST_F(CliTest, CheckFindsTheFirstDisorderLikeGnuSort) {
  struct CheckCase {
    std::string input;
    std::vector<std::string> options;
    int status;
    std::string message;
  };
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
      {"a\0c\0b\0"s, {"-cz"}, 1, ":3 : désordre : b\0"s},
  };
  for (const CheckCase& c : cases) {
    WriteFile(Path("checked"), c.input);
    std::vector<std::string> arguments = {"sort"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(Path("checked"));
    const Outcome ours = Cli(arguments);
    std::vector<std::string> gnuArguments = c.options;
    if (gnuArguments.size() > 1 && gnuArguments[1] == "--depth") gnuArguments = {"-c", "-s", "-k1.1,1.1"};
    gnuArguments.push_back(Path("checked"));
    const Outcome gnu = Run(kGnuSort, gnuArguments, "", {"LC_ALL=C"});
    EXPECT_EQ(ours.status, c.status) << c.input << ours.err;
    EXPECT_EQ(gnu.status, c.status) << c.input << gnu.err;
    EXPECT_EQ(ours.out, "");
    const std::string expected =
        c.message.empty() ? "" : "ombrelis-cli sort : " + Path("checked").string() + c.message;
    EXPECT_EQ(ours.err, expected) << c.input;
  }
  const Outcome fromInput = Cli({"sort", "-c"}, "b\na\n");
  EXPECT_EQ(fromInput.err, "ombrelis-cli sort : -:2 : désordre : a\n");
}

// More runs, and more inputs of a merge, than the process may open files at once.
TEST_F(CliTest, MergesInSeveralPassesUnderAFileLimit) {
  std::string all;
  std::vector<std::string> parts;
  for (int k = 0; k < 40; ++k) {
    std::string part;
    for (int i = k; i < 2000; i += 40) part += std::to_string(i % 97) + "-" + std::to_string(i) + "\n";
    WriteFile(Path("part" + std::to_string(k)), part);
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
  std::string merge = ShellQuoted(OMBRELIS_CLI) + " sort -m -T " + ShellQuoted(Path("tmp"));
  for (const std::string& part : parts) merge.append(" ").append(ShellQuoted(part));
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
      line.insert(line.begin(), static_cast<char>('a' + i * 7 % 5));
      line.resize(8 << 10, '.');
      text += line + "\n";
    }
    WriteFile(Path("input"), text);
    const Outcome expected = Run(kGnuSort, {"-s", "-k1.1,1.1", Path("input")}, "", {"LC_ALL=C"});
    ASSERT_EQ(expected.status, 0);
    for (const char* limit : {"ulimit -n 14", "ulimit -n 16", "ulimit -n 20"}) {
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
  for (int i = 0; i < 6000; ++i) text += std::to_string((i * 7919) % 6000) + " a line of some length\n";
  WriteFile(Path("input"), text);
  WriteFile(Path("target"), "previous\n");
  fs::create_directories(Path("tmp"));
  const std::string cli = ShellQuoted(OMBRELIS_CLI);
  const std::string err = " 2> " + ShellQuoted(Path("err"));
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
    EXPECT_EQ(outcome.status, 2) << c.command << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(Occurrences(message, "\n"), 1u) << message;
    EXPECT_EQ(ReadFile(Path("target")), "previous\n");
    EXPECT_TRUE(FolderIsEmpty(Path("tmp"))) << c.command;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 4u) << "a temporary file beside the target is left";  // input, target, tmp, err
  }
}

// Under a small address-space limit the reader threads of a large file cannot all start (each
// stack is 8 MB): the sort plans fewer threads and a budget the limit leaves room for, and sorts
// the file as GNU sort does, with no abort and no message.
TEST_F(CliTest, AnAddressSpaceLimitTooSmallForEveryReaderSortsWithFewer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#endif
  const std::string lines(134'000'000, '\n');
  WriteFile(Path("empty-lines"), lines);
  const Outcome outcome =
      LimitedRun("ulimit -v 100000", ShellQuoted(OMBRELIS_CLI) + " sort -T " + ShellQuoted(dir_.string()) + " " +
                                         ShellQuoted(Path("empty-lines")) + " > " + ShellQuoted(Path("sorted")) +
                                         " 2> " + ShellQuoted(Path("err")));
  const std::string message = ReadFile(Path("err"));
  EXPECT_EQ(outcome.status, 0) << message;
  EXPECT_EQ(message, "");
  EXPECT_TRUE(ReadFile(Path("sorted")) == lines);
}

// A sort stopped by a signal while it reads, with runs already on disk, leaves no temporary file.
TEST_F(CliTest, AnInterruptedSortLeavesNoTemporaryFile) {
  const fs::path fifo = Path("fifo");
  const fs::path tmp = Path("tmp");
  fs::create_directories(tmp);
  for (const int signal : {SIGINT, SIGTERM}) {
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
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += std::to_string(i * 31 % 5000) + "\n";
    ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // The reader keeps waiting for more; wait until its runs are on disk.
    size_t runFiles = 0;
    for (int tries = 0; tries < 1000 && runFiles < 2; ++tries) {
      runFiles = 0;
      for (const auto& entry : fs::recursive_directory_iterator(tmp)) runFiles += entry.is_regular_file();
      if (runFiles < 2) usleep(10'000);
    }
    EXPECT_GE(runFiles, 2u);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    close(writer);
    fs::remove(fifo);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(FolderIsEmpty(tmp)) << "signal " << signal;
  }
}

}  // namespace
