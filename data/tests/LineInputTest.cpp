// The line reader on real files: the strings must be those of a plain split at the terminator,
// whatever the file's size, however its lines fall across read buffers and across the parts that
// several reader threads share.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "data/LineInput.h"
#include "testsupport/StringLists.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const std::string& name, std::string_view bytes) const {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  fs::path dir_;
};

Strings Read(const std::vector<std::string>& files, char terminator, int32_t* longest = nullptr,
             size_t mostStrings = kEveryString) {
  InputStrings input;
  ReadStrings(files, terminator, input, {.mostStrings = mostStrings});
  Strings texts = TextsOf(input.list);
  if (longest) *longest = input.longest;
  return texts;
}

Strings Split(std::string_view text, char terminator) {
  Strings strings;
  while (!text.empty()) {
    const size_t end = text.find(terminator);
    strings.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return strings;
}

struct SmallCase {
  const char* name;
  std::string bytes;
  char terminator;
  Strings expected;
};

TEST_F(LineInputTest, CutsStringsAtTheTerminatorOnly) {
  using namespace std::string_literals;
  const SmallCase cases[] = {
      {"empty file", "", '\n', {}},
      {"one terminator", "\n", '\n', {""}},
      {"no final terminator", "b\na", '\n', {"b", "a"}},
      {"empty strings kept", "\n\nx\n\n", '\n', {"", "", "x", ""}},
      {"carriage return and NUL belong to the string", "a\r\n\0b\n"s, '\n', {"a\r", "\0b"s}},
      {"NUL terminated", "a\nb\0c\0"s, '\0', {"a\nb", "c"}},
      {"NUL terminated, no final NUL", "\0\0z"s, '\0', {"", "", "z"}},
  };
  for (const SmallCase& c : cases)
    EXPECT_EQ(Read({File("small", c.bytes)}, c.terminator), c.expected) << c.name;
}

TEST_F(LineInputTest, ReadsFilesInOrderAndLinesLongerThanTheReadBuffer) {
  const std::string longLine(9 << 20, 'q');  // longer than two of the reader's buffers
  const std::string first = "b\n" + longLine + "\nc";
  const std::string second = longLine + "x";
  int32_t longest = 0;
  const Strings read = Read({File("first", first), File("second", second)}, '\n', &longest);
  Strings expected = {"b", longLine, "c", second};
  EXPECT_EQ(read, expected);
  EXPECT_EQ(longest, static_cast<int32_t>(second.size()));
}

// Large enough for several reader threads, with lines of many lengths so that the parts' edges fall
// inside strings, on terminators and just after them.
std::string LinesOfManyLengths(size_t bytes, char terminator, uint32_t seed) {
  std::string text;
  uint32_t state = seed;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    const size_t length = (state >> 8) % 5000 == 0 ? (3u << 20) : (state >> 12) % 300;
    text.append(length, static_cast<char>('a' + (state >> 20) % 26));
    text += terminator;
  }
  return text + "tail without terminator";
}

TEST_F(LineInputTest, ParallelReadersGiveThePlainSplit) {
  for (const char terminator : {'\n', '\0'}) {
    const std::string text = LinesOfManyLengths(36u << 20, terminator, 12345);
    const Strings read = Read({File("large", text)}, terminator);
    const Strings expected = Split(text, terminator);
    ASSERT_EQ(read.size(), expected.size()) << int{terminator};
    EXPECT_TRUE(read == expected) << int{terminator};
  }
}

// With fewer readers than parts, each reader takes the next part left, in whatever order they come:
// the strings still come in the file's order, those cut across a part's edge whole.
TEST_F(LineInputTest, ReadersTakingSeveralPartsGiveThePlainSplit) {
  const std::string text = LinesOfManyLengths(70u << 20, '\n', 4321);
  const std::string file = File("parts", text);
  const Strings expected = Split(text, '\n');
  for (const unsigned threads : {2u, 3u}) {
    InputStrings input;
    ReadStrings({file}, '\n', input, {.threads = threads});
    const Strings read = TextsOf(input.list);
    ASSERT_EQ(read.size(), expected.size()) << threads;
    EXPECT_TRUE(read == expected) << threads;
  }
}

// Each reader puts its strings in its own range of the list, after those of the files read before.
TEST_F(LineInputTest, ParallelReadersAppendAfterTheFilesReadBefore) {
  const std::string small = "z\ny\n";
  const std::string first = LinesOfManyLengths(40u << 20, '\n', 7);
  const std::string second = LinesOfManyLengths(70u << 20, '\n', 8);
  const Strings read = Read({File("small", small), File("first", first), File("second", second)}, '\n');
  Strings expected = Split(small, '\n');
  for (const std::string* text : {&first, &second}) {
    const Strings strings = Split(*text, '\n');
    expected.insert(expected.end(), strings.begin(), strings.end());
  }
  ASSERT_EQ(read.size(), expected.size());
  EXPECT_TRUE(read == expected);
}

// A measurement asks for the first strings only: they are the plain split's, across files, a file's
// last string without a terminator counting as one, and nothing is taken from further on.
TEST_F(LineInputTest, ReadsTheFirstStringsAskedForAndNoMore) {
  const std::string small = "z\ny\nx";
  const std::string large = LinesOfManyLengths(40u << 20, '\n', 9);
  const std::vector<std::string> files = {File("small", small), File("large", large)};
  const Strings all = Split(small + "\n" + large, '\n');
  for (const size_t most : {size_t{0}, size_t{2}, size_t{3}, size_t{4}, size_t{5000}, all.size() + 1}) {
    const Strings read = Read(files, '\n', nullptr, most);
    const Strings expected(all.begin(),
                           all.begin() + static_cast<std::ptrdiff_t>(std::min(most, all.size())));
    ASSERT_EQ(read.size(), expected.size()) << most;
    EXPECT_TRUE(read == expected) << most;
  }
}

}  // namespace
