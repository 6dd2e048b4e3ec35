#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/FileReplacement.h"
#include "filesort/FileSort.h"
#include "filesort/KeyRule.h"
#include "sort/Algorithms.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

// The reference: std::stable_sort by the same rule, so that ties keep their input order.
std::vector<std::string> Reference(std::vector<std::string> lines, const SortKey& key, bool unique) {
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return CompareLines(key, a, b) < 0; });
  if (unique) {
    lines.erase(
        std::unique(lines.begin(), lines.end(),
                    [&](const std::string& a, const std::string& b) { return CompareLines(key, a, b) == 0; }),
        lines.end());
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, char terminator) {
  std::string text;
  for (const std::string& line : lines) text += line + terminator;
  return text;
}

class FileSortTest : public ::testing::Test {
 protected:
  void SetUp() override { temporary_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(temporary_); }

  // In memory, the window's bucket string sort.
  LineSortSettings Settings(uint64_t budget, SortKey key = {Ordering::CharacterCodes}) const {
    LineSortSettings settings;
    settings.key = key;
    settings.algorithm = AlgorithmTable().Find("ombrelis");
    settings.memoryBudget = budget;
    settings.temporaryDirectories = {temporary_.string()};
    return settings;
  }

  std::string Sorted(const std::string& bytes, const LineSortSettings& settings) const {
    BytesSource source(bytes, "bytes");
    LineSource* inputs[] = {&source};
    StringSink sink;
    SortLines(inputs, sink, settings);
    EXPECT_TRUE(fs::is_empty(temporary_)) << "temporary files left";
    return sink.Bytes();
  }

  fs::path temporary_;
};

// Lines of every byte value, many of them sharing long prefixes, ties and NULs included.
std::vector<std::string> RandomLines(std::mt19937& random, size_t count, char terminator) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    std::string line(random() % 12, 'a');
    for (char& c : line) {
      const unsigned pick = random() % 8;
      c = static_cast<char>(pick < 4 ? 'a' + random() % 3 : pick == 4 ? '\0' : random() % 256);
      if (c == terminator) c = 'x';
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(FileSortTest, ABudgetOfAFewLinesGivesTheReferenceOrderInEveryDirectionAndDepth) {
  std::mt19937 random(11);
  for (const uint64_t budget : {uint64_t{1}, uint64_t{2000}, uint64_t{1} << 30}) {
    for (const int32_t depth : {1, 3, kWholeLine}) {
      for (const Direction direction : {Direction::Ascending, Direction::Descending}) {
        for (const bool unique : {false, true}) {
          const std::vector<std::string> lines = RandomLines(random, 150, '\n');
          const SortKey key{Ordering::CharacterCodes, depth, direction};
          LineSortSettings settings = Settings(budget, key);
          settings.unique = unique;
          settings.mostFilesPerMerge = 4;
          EXPECT_EQ(Sorted(Joined(lines, '\n'), settings), Joined(Reference(lines, key, unique), '\n'))
              << "budget " << budget << " depth " << depth << " direction " << int{WindowDirection(direction)}
              << " unique " << unique;
        }
      }
    }
  }
}

// Lines whose first character ties many of them, in an order that is not sorted, so that every merge
// pass must keep ties in input order.
std::vector<std::string> TiedLines(size_t count, size_t width = 0) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    std::string line = std::to_string(i);
    line.insert(line.begin(), static_cast<char>('a' + (i * 7) % 5));
    if (line.size() < width) line.resize(width, '.');
    lines.push_back(std::move(line));
  }
  return lines;
}

// A budget of one byte makes each line a run of its own, so the run counts are exact: just below, at
// and just above the fan-in and its powers, where one pass more is needed or a group is left alone.
TEST_F(FileSortTest, EveryRunCountAroundThePassBoundariesMergesEveryLineOnce) {
  const SortKey key{Ordering::CharacterCodes, 1};
  for (const unsigned fanIn : {2u, 3u, 4u, 7u}) {
    std::vector<size_t> counts;
    for (size_t power = fanIn; power <= 50; power *= fanIn) {
      for (const size_t near : {power - 1, power, power + 1, 2 * power + 1}) counts.push_back(near);
    }
    for (const size_t runs : counts) {
      // One, two or three temporary folders, which the runs take in turn.
      const size_t folders = runs % 3 + 1;
      const std::vector<std::string> lines = TiedLines(runs);
      LineSortSettings settings = Settings(1, key);
      settings.mostFilesPerMerge = fanIn;
      settings.temporaryDirectories.clear();
      for (size_t k = 0; k < folders; ++k) {
        const fs::path folder = temporary_ / std::to_string(k);
        fs::create_directories(folder);
        settings.temporaryDirectories.push_back(folder.string());
      }
      const std::string bytes = Joined(lines, '\n');
      BytesSource source(bytes, "bytes");
      LineSource* inputs[] = {&source};
      StringSink sink;
      SortLines(inputs, sink, settings);
      EXPECT_EQ(sink.Bytes(), Joined(Reference(lines, key, false), '\n'))
          << runs << " runs, " << fanIn << " at once, " << folders << " folders";
      for (const std::string& folder : settings.temporaryDirectories)
        EXPECT_TRUE(fs::is_empty(folder)) << runs << " runs, " << fanIn << " at once: files left";
    }
  }
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// The process's limit on open files, lowered for a test and restored after it.
class FileLimit {
 public:
  explicit FileLimit(rlim_t most) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = most;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  FileLimit(const FileLimit&) = delete;
  FileLimit& operator=(const FileLimit&) = delete;

 private:
  rlimit saved_{};
};

// Without a fan-in asked for, the limit on open files sets it: what is open, the files the sort keeps
// in reserve (six), and room for two, three, four or six runs at once. The reserve also leaves the
// sanitizers the descriptors their checks open.
TEST_F(FileSortTest, ALowLimitOnOpenFilesStillMergesEveryLineOnce) {
  // Runs of a few lines, each run longer than a merge's read buffer, so that every run of a merge
  // stays open until its end.
  constexpr size_t kWidth = 8 << 10;
  constexpr uint64_t kBudget = 64 << 10;
  const SortKey key{Ordering::CharacterCodes, 1};
  for (const size_t room : {size_t{6}, size_t{8}, size_t{9}, size_t{10}, size_t{12}}) {
    for (const size_t count : {size_t{10}, size_t{15}, size_t{20}, size_t{25}, size_t{30}, size_t{35},
                               size_t{45}, size_t{85}, size_t{380}}) {
      const std::vector<std::string> lines = TiedLines(count, kWidth);
      const std::string bytes = Joined(lines, '\n');
      BytesSource source(bytes, "bytes");
      LineSource* inputs[] = {&source};
      StringSink sink;
      {
        const FileLimit limit(OpenDescriptors() + room);
        SortLines(inputs, sink, Settings(kBudget, key));
      }
      EXPECT_TRUE(sink.Bytes() == Joined(Reference(lines, key, false), '\n'))
          << count << " lines, room for " << room;
      EXPECT_TRUE(fs::is_empty(temporary_)) << count << " lines, room for " << room << ": files left";
    }
  }
}

TEST_F(FileSortTest, NulTerminatedLinesAndALastLineWithoutTerminator) {
  LineSortSettings settings = Settings(1);
  settings.terminator = '\0';
  using namespace std::string_literals;
  EXPECT_EQ(Sorted("b\0a\nz\0a"s, settings), "a\0a\nz\0b\0"s);
}

TEST_F(FileSortTest, MergeOfSortedInputsKeepsTiesInInputOrder) {
  const SortKey key{Ordering::CharacterCodes, 1};
  LineSortSettings settings = Settings(1 << 20, key);
  settings.mostFilesPerMerge = 2;
  BytesSource first("a1\nb1\nc1\n", "first");
  BytesSource second("a2\nc2\n", "second");
  BytesSource third("", "third");
  BytesSource fourth("a3\nb3", "fourth");
  LineSource* inputs[] = {&first, &second, &third, &fourth};
  StringSink sink;
  MergeLines(inputs, sink, settings);
  EXPECT_EQ(sink.Bytes(), "a1\na2\na3\nb1\nb3\nc1\nc2\n");
  EXPECT_TRUE(fs::is_empty(temporary_));
}

// Reads a file as any input, and notes whether its contents had already changed at any read: the
// output that is also this input must not be touched while the input is read.
class WatchedSource : public LineSource {
 public:
  WatchedSource(const fs::path& file, std::string contents)
      : file_(file.string()), watched_(file), contents_(std::move(contents)) {}
  size_t Read(char* buffer, size_t size) override {
    std::ifstream now(watched_, std::ios::binary);
    const std::string seen{std::istreambuf_iterator<char>(now), std::istreambuf_iterator<char>()};
    changedWhileRead_ = changedWhileRead_ || seen != contents_;
    return file_.Read(buffer, size);
  }
  std::string Name() const override { return file_.Name(); }
  void Release() override { file_.Release(); }
  std::optional<FileIdentity> Identity() const override { return file_.Identity(); }
  bool ChangedWhileRead() const { return changedWhileRead_; }

 private:
  FileSource file_;
  fs::path watched_;
  std::string contents_;
  bool changedWhileRead_ = false;
};

// The output is another hard link of an input, so that it is written in place: a sort in memory, one
// through temporary runs, and a merge must each read the whole input before the first write.
TEST_F(FileSortTest, AnOutputThatIsAnInputIsWrittenOnlyOnceTheInputIsRead) {
  const fs::path folder = FreshTestFolder("own-output");
  std::mt19937 random(29);
  std::vector<std::string> lines = Reference(RandomLines(random, 20000, '\n'), {}, false);
  const std::string sorted = Joined(lines, '\n');
  lines.emplace_back("one more");
  const std::string expected = Joined(Reference(lines, {}, false), '\n');
  lines.pop_back();
  std::shuffle(lines.begin(), lines.end(), random);
  const std::string shuffled = Joined(lines, '\n');
  struct Case {
    const char* name;
    uint64_t budget;
    bool merge;
    const std::string& contents;
  };
  for (const Case c :
       {Case{"in memory", 1 << 24, false, shuffled}, Case{"through runs", 1 << 12, false, shuffled},
        Case{"merge", 1 << 12, true, sorted}}) {
    const fs::path input = folder / "input";
    std::ofstream(input, std::ios::binary) << c.contents;
    fs::create_hard_link(input, folder / "output");
    WatchedSource source(input, c.contents);
    BytesSource more("one more\n", "more");
    LineSource* inputs[] = {&source, &more};
    FileReplacement replacement((folder / "output").string());
    ReplacementSink sink(replacement);
    if (c.merge)
      MergeLines(inputs, sink, Settings(c.budget));
    else
      SortLines(inputs, sink, Settings(c.budget));
    replacement.Commit();
    EXPECT_FALSE(source.ChangedWhileRead()) << c.name;
    std::ifstream result(input, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>()), expected)
        << c.name;
    EXPECT_TRUE(fs::is_empty(temporary_)) << c.name;
    fs::remove(input);
    fs::remove(folder / "output");
  }
  fs::remove_all(folder);
}

TEST_F(FileSortTest, TheCheckNamesTheFirstLineOutOfOrder) {
  struct CheckCase {
    std::string bytes;
    bool unique;
    std::optional<uint64_t> line;
  };
  const CheckCase cases[] = {
      {"", false, std::nullopt},  {"a\na\nb\n", false, std::nullopt}, {"a\na\nb\n", true, 2},
      {"a\nc\nb\nA\n", false, 3}, {"a\nb", false, std::nullopt},      {"b\na", false, 2},
  };
  for (const CheckCase& c : cases) {
    BytesSource source(c.bytes, "check");
    LineSortSettings settings = Settings(1 << 20);
    settings.unique = c.unique;
    const std::optional<Disorder> disorder = FindDisorder(source, settings);
    ASSERT_EQ(disorder.has_value(), c.line.has_value()) << c.bytes;
    if (disorder) {
      EXPECT_EQ(disorder->line, *c.line) << c.bytes;
    }
  }
}

}  // namespace

// The rule compares as each ordering's own sort does: the C library's collation reads "é" among the
// e's, where bytes put it after "f".
TEST(KeyRuleTest, EachOrderingComparesAsItsOwnSort) {
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
  const SortKey bytes{.ordering = Ordering::Bytes};
  const SortKey system{.ordering = Ordering::SystemCollation};
  EXPECT_GT(CompareLines(bytes, "\xc3\xa9t\xc3\xa9", "fort"), 0);
  EXPECT_LT(CompareLines(system, "\xc3\xa9t\xc3\xa9", "fort"), 0);
  EXPECT_GT(CompareLines(SortKey{.ordering = Ordering::SystemCollation, .direction = Direction::Descending},
                         "\xc3\xa9t\xc3\xa9", "fort"),
            0);
  std::setlocale(LC_ALL, "C");
}
