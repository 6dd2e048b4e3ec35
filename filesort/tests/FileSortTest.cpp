#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/FileSort.h"
#include "sort/BucketStringSort.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

// The reference: std::stable_sort by the same rule, so that ties keep their input order.
std::vector<std::string> Reference(std::vector<std::string> lines, const KeyRule& key, bool unique) {
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return key.Compare(a, b) < 0; });
  if (unique) {
    lines.erase(
        std::unique(lines.begin(), lines.end(),
                    [&](const std::string& a, const std::string& b) { return key.Compare(a, b) == 0; }),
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

  LineSortSettings Settings(uint64_t budget, KeyRule key = {}) const {
    LineSortSettings settings;
    settings.key = key;
    settings.memoryBudget = budget;
    settings.temporaryDirectories = {temporary_.string()};
    settings.sortInMemory = [key](TStringList& list, int32_t) {
      BucketStringSort(list, key.depth, key.direction);
    };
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
      for (const uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
        for (const bool unique : {false, true}) {
          const std::vector<std::string> lines = RandomLines(random, 150, '\n');
          const KeyRule key{LineOrder::Bytes, depth, direction};
          LineSortSettings settings = Settings(budget, key);
          settings.unique = unique;
          settings.mostFilesPerMerge = 4;
          EXPECT_EQ(Sorted(Joined(lines, '\n'), settings), Joined(Reference(lines, key, unique), '\n'))
              << "budget " << budget << " depth " << depth << " direction " << int{direction} << " unique "
              << unique;
        }
      }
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
  const KeyRule key{LineOrder::Bytes, 1, 1};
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

TEST(MemorySizeTest, ReadsGnuSizes) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"10", 10 << 10},       {"10b", 10},
      {"3K", 3 << 10},        {"3k", 3 << 10},
      {"500M", 500ull << 20}, {"2G", 2ull << 30},
      {"1T", 1ull << 40},     {"1Y", UINT64_MAX},
      {"", std::nullopt},     {"M", std::nullopt},
      {"1X", std::nullopt},   {"-1", std::nullopt},
      {"1MB", std::nullopt},  {"101%", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(ParseMemorySize(text), bytes) << text;
  const std::optional<uint64_t> half = ParseMemorySize("50%");
  ASSERT_TRUE(half.has_value());
  EXPECT_GT(*half, 0u);
  EXPECT_EQ(ParseMemorySize("100%").value() / 2 / 1024, *half / 1024);
}

}  // namespace
