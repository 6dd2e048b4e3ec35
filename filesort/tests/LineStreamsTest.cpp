/*
 * Checks that the lines read do not depend on where reads or buffer ends cut them, and that lines
 * longer than the buffer are written whole. TricklingSource limits the size of each read,
 * LinesRead drains a LineReader over it, and the reader test crosses its cases with several buffer
 * and step sizes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesort/LineStreams.h"

using namespace ombrelis;

namespace {

// Hands out its bytes a few at a time, so that every read ends somewhere else in the lines.
class TricklingSource : public LineSource {
 public:
  TricklingSource(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  size_t Read(char* buffer, size_t size) override {
    // Nine bytes with a step of 7 and a roomy buffer come as 7, then 2, then 0, which signals the
    // end.
    const size_t taken = std::min({size, step_, bytes_.size() - at_});
    bytes_.copy(buffer, taken, at_);
    at_ += taken;
    return taken;
  }
  std::string Name() const override { return "trickle"; }

 private:
  std::string bytes_;
  size_t step_;
  size_t at_ = 0;
};

std::vector<std::string> LinesRead(LineSource& source, char terminator, size_t bufferBytes) {
  LineReader reader(source, terminator, bufferBytes);
  std::vector<std::string> lines;
  // The view lasts only until the next call, so each line is copied into a string.
  for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
  return lines;
}

struct ReaderCase {
  std::string bytes;
  char terminator;
  std::vector<std::string> lines;
};

TEST(LineReaderTest, EveryBufferSizeAndReadSizeGivesTheSameLines) {
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs: "x\0y\0\0"s is five bytes, giving x, y and an empty line.
  const ReaderCase cases[] = {
      {"", '\n', {}},
      {"\n", '\n', {""}},
      {"a", '\n', {"a"}},
      {"a\n\nbc\n", '\n', {"a", "", "bc"}},
      {"one\ntwo\nthree without end", '\n', {"one", "two", "three without end"}},
      {"x\0y\0\0"s, '\0', {"x", "y", ""}},
      {"a line far longer than any of the small buffers\nb\n",
       '\n',
       {"a line far longer than any of the small buffers", "b"}},
      {"cr\r\nnul\0inside\n"s, '\n', {"cr\r", "nul\0inside"s}},
  };
  for (const ReaderCase& c : cases) {
    for (size_t buffer : {2, 3, 5, 64, 1 << 20}) {
      for (size_t step : {1, 2, 7, 1 << 20}) {
        // Reading uses a source up, so each combination gets a new one.
        TricklingSource source(c.bytes, step);
        EXPECT_EQ(LinesRead(source, c.terminator, buffer), c.lines)
            << c.bytes << " buffer " << buffer << " step " << step;
      }
    }
  }
}

TEST(LineWriterTest, LinesLongerThanTheBufferPassWhole) {
  StringSink sink;
  {
    LineWriter writer(sink, '\n', 4);
    for (const char* line : {"ab", "", "a longer line", "c"}) writer.Put(line);
    // LineWriter declares no destructor that would flush, so bytes still buffered reach the sink
    // only through this call.
    writer.Flush();
  }
  EXPECT_EQ(sink.Bytes(), "ab\n\na longer line\nc\n");
}

}  // namespace
