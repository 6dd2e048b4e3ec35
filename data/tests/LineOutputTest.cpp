// The line writer: the bytes written are those of the strings joined with their terminators, in
// order, whatever the number of threads that copy them, with strings written from where they lie
// or copied, into files and pipes that take the bytes a little at a time.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "data/LineOutput.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/StringLists.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Joined(const Strings& texts, char terminator) {
  std::string joined;
  for (const std::string& text : texts) joined += text + terminator;
  return joined;
}

Strings Random(int count, int longest, unsigned seed) {
  std::mt19937 rng(seed);
  Strings texts;
  for (int i = 0; i < count; ++i) {
    std::string text(std::uniform_int_distribution<size_t>(0, static_cast<size_t>(longest))(rng), ' ');
    for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    texts.push_back(text);
  }
  return texts;
}

// Strings around the length from which they are written from where they lie, and far beyond it.
Strings LongAndShort() {
  Strings texts;
  for (const size_t length : {0, 1, 4095, 4096, 4097, 100'000, 3, 2'000'000, 0, 4096})
    texts.push_back(std::string(length, static_cast<char>('a' + texts.size())));
  return texts;
}

// Strings of one length whose blocks of 256 copy just under, exactly or just over the bytes a chunk
// gathers, a few strings more or fewer than whole blocks: chunks end on every kind of boundary.
Strings AroundChunks(size_t length, int count) {
  return Strings(static_cast<size_t>(count), std::string(length, 'c'));
}

// Lines far longer than a chunk, written from where they lie, between short ones.
Strings HugeBetweenShort() {
  Strings texts = Random(2'000, 50, 9);
  for (const size_t at : {0, 700, 1999})
    texts.insert(texts.begin() + static_cast<long>(at), std::string(5'000'000 + at, 'h'));
  return texts;
}

struct OutputCase {
  const char* name;
  Strings texts;
  char terminator;
};

const OutputCase kCases[] = {
    {"nothing", {}, '\n'},
    {"one empty string", {""}, '\n'},
    {"a few", {"b", "", "a\0c"s}, '\n'},
    {"NUL terminated", {"x\ny", "", "z"}, '\0'},
    {"long and short", LongAndShort(), '\n'},
    {"many chunks", Random(60'000, 80, 3), '\n'},
    {"many chunks with long strings", Random(3'000, 9'000, 4), '\0'},
    {"blocks of exactly a chunk", AroundChunks(4095, 3 * 256 + 1), '\n'},
    {"blocks just under a chunk", AroundChunks(4094, 4 * 256 - 1), '\n'},
    {"blocks just over a chunk", AroundChunks(4093, 2 * 256), '\0'},
    {"huge lines", HugeBetweenShort(), '\n'},
};

class LineOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::path(::testing::TempDir()) / ("ombrelis-output-" + std::to_string(getpid()));
  }
  void TearDown() override { fs::remove(path_); }

  std::string WrittenToFile(const TStringList& list, char terminator, unsigned threads, bool flushed) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    WriteStrings(list, terminator, fd, "le fichier", threads, flushed);
    close(fd);
    std::ostringstream bytes;
    bytes << std::ifstream(path_, std::ios::binary).rdbuf();
    return bytes.str();
  }

  fs::path path_;
};

TEST_F(LineOutputTest, WritesTheStringsInOrderOnAnyNumberOfThreads) {
  for (const OutputCase& c : kCases) {
    const TStringList list = ListOf(c.texts);
    const std::string expected = Joined(c.texts, c.terminator);
    for (const unsigned threads : {1u, 2u, 8u, 0u}) {
      for (const bool flushed : {false, true}) {
        EXPECT_TRUE(WrittenToFile(list, c.terminator, threads, flushed) == expected)
            << c.name << ", " << threads << " threads" << (flushed ? ", flushed" : "");
      }
    }
  }
}

// The output's room is claimed where the writes go: after what the file held, whether the descriptor
// appends or stands at the file's end.
TEST_F(LineOutputTest, AFileGrowsByTheBytesWrittenAfterWhatItHeld) {
  const std::string held = Joined(Random(5'000, 60, 7), '\n');
  const Strings texts = Random(30'000, 200, 8);
  const TStringList list = ListOf(texts);
  for (const bool appends : {true, false}) {
    for (const unsigned threads : {1u, 4u}) {
      std::ofstream(path_, std::ios::binary | std::ios::trunc) << held;
      const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC | (appends ? O_APPEND : 0));
      ASSERT_GE(fd, 0);
      if (!appends) {
        ASSERT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(held.size()));
      }
      WriteStrings(list, '\n', fd, "le fichier", threads);
      const std::string expected = held + Joined(texts, '\n');
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(expected.size())) << appends << ", " << threads;
      close(fd);
      EXPECT_EQ(fs::file_size(path_), expected.size()) << appends << ", " << threads << " threads";
      std::ostringstream bytes;
      bytes << std::ifstream(path_, std::ios::binary).rdbuf();
      EXPECT_TRUE(bytes.str() == expected) << appends << ", " << threads << " threads";
    }
  }
}

// A descriptor standing before the file's end overwrites what lies there and keeps the rest, as
// writes in order do, on any number of threads.
TEST_F(LineOutputTest, WritesOverAFileFromTheOffsetWhereItStands) {
  const std::string held = Joined(Random(40'000, 100, 10), '\n');
  const Strings texts = Random(20'000, 100, 11);
  const std::string written = Joined(texts, '\n');
  ASSERT_LT(1000 + written.size(), held.size());
  const TStringList list = ListOf(texts);
  for (const unsigned threads : {1u, 8u}) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << held;
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 1000, SEEK_SET), 1000);
    WriteStrings(list, '\n', fd, "le fichier", threads);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(1000 + written.size())) << threads << " threads";
    close(fd);
    std::ostringstream bytes;
    bytes << std::ifstream(path_, std::ios::binary).rdbuf();
    EXPECT_TRUE(bytes.str() == held.substr(0, 1000) + written + held.substr(1000 + written.size()))
        << threads << " threads";
  }
}

// A pipe takes at most its buffer at a time, so that writes end part way through the pieces.
TEST_F(LineOutputTest, WritesWholeThroughAPipeReadSlowly) {
  const Strings texts = Random(20'000, 300, 5);
  const TStringList list = ListOf(texts);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<size_t>(got));
  });
  WriteStrings(list, '\n', ends[1], "le tube", 4);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_TRUE(received == Joined(texts, '\n'));
}

TEST_F(LineOutputTest, AFailedWriteRaisesOneFrenchMessageNamingTheDestination) {
  const TStringList list = ListOf(Random(50'000, 100, 6));
  for (const unsigned threads : {1u, 4u}) {
    const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    try {
      WriteStrings(list, '\n', fd, "« plein »", threads);
      ADD_FAILURE() << "no error with " << threads << " threads";
    } catch (const OutputError& error) {
      EXPECT_EQ(std::string(error.what()),
                "erreur d'écriture sur « plein » : plus de place sur le périphérique");
    }
    close(fd);
  }
}

// A file-size limit stands for a full disk, in the middle of the output: the error names the
// destination, and the file holds a beginning of the output and nothing else, no gap left by the
// chunks that threads wrote further on. What the file held before stays.
TEST_F(LineOutputTest, AFileThatFillsUpEndsWithTheOutputsBeginning) {
  const std::string held = "déjà là\n";
  const Strings texts = Random(100'000, 100, 12);
  const std::string expected = held + Joined(texts, '\n');
  const TStringList list = ListOf(texts);
  for (const unsigned threads : {1u, 8u}) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << held;
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    lseek(fd, 0, SEEK_END);
    std::string message;
    try {
      const FileSizeLimit limit(expected.size() / 2);
      WriteStrings(list, '\n', fd, "le fichier", threads);
    } catch (const OutputError& error) {
      message = error.what();
    }
    close(fd);
    EXPECT_EQ(
        message,
        "erreur d'écriture sur le fichier : fichier trop grand (limite de taille des fichiers atteinte)")
        << threads << " threads";
    std::ostringstream bytes;
    bytes << std::ifstream(path_, std::ios::binary).rdbuf();
    const std::string kept = bytes.str();
    EXPECT_LE(kept.size(), expected.size() / 2) << threads << " threads";
    EXPECT_GE(kept.size(), held.size()) << threads << " threads";
    EXPECT_TRUE(expected.starts_with(kept)) << threads << " threads";
  }
}

}  // namespace
