// The writer of lines with its writes made on a thread of its own, in the parallel tests so that the
// ThreadSanitizer build runs it too.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/FileReplacement.h"
#include "filesort/LineStreams.h"

using namespace ombrelis;

namespace {

// Refuses the write that would take it past a number of bytes, as a full disk would.
class FillingSink : public ByteSink {
 public:
  explicit FillingSink(size_t room) : room_(room) {}
  void Write(const char* data, size_t size) override {
    if (size > room_) throw FileWriteError("plus de place");
    room_ -= size;
    bytes_.append(data, size);
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  size_t room_;
  std::string bytes_;
};

// Lines of every length from 0 to past the buffers, numbered so that a lost or reordered write shows.
std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x'));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, char terminator) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + terminator;
  return bytes;
}

TEST(LineWriterTest, WritesInTheBackgroundKeepEveryLineInOrder) {
  const std::vector<std::string> lines = NumberedLines(20'000);
  // Halves smaller than a line, about a line, and of many lines.
  for (size_t bufferBytes : {2, 3, 64, 200, 4096, 1 << 20}) {
    FillingSink sink(SIZE_MAX);
    LineWriter writer(sink, '\0', bufferBytes, true);
    for (const std::string& line : lines) writer.Put(line);
    writer.Flush();
    EXPECT_EQ(sink.Bytes(), Joined(lines, '\0')) << "buffer " << bufferBytes;
    // Flushed, the writer takes more lines after the first.
    writer.Put("encore");
    writer.Flush();
    EXPECT_EQ(sink.Bytes(), Joined(lines, '\0') + "encore" + '\0');
  }
}

TEST(LineWriterTest, AFailedWriteInTheBackgroundReachesTheCaller) {
  const std::vector<std::string> lines = NumberedLines(20'000);
  const size_t room = Joined(lines, '\n').size() / 2;
  for (size_t bufferBytes : {64, 4096, 1 << 16}) {
    FillingSink sink(room);
    LineWriter writer(sink, '\n', bufferBytes, true);
    EXPECT_THROW(
        {
          for (const std::string& line : lines) writer.Put(line);
          writer.Flush();
        },
        FileWriteError)
        << "buffer " << bufferBytes;
    EXPECT_LE(sink.Bytes().size(), room);
  }
}

}  // namespace
