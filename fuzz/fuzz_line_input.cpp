// Both line readers against a plain split of the same bytes. The input describes a text as pieces
// repeated many times over, so that small inputs make lines longer than the read buffer and files
// large enough to be read by several threads. For the reader of whole files the text goes to one or
// two files, each either a regular file or a pipe fed in chunks of chosen sizes; the streaming reader
// takes it from a source that hands out chunks of chosen sizes, into a buffer of a chosen, often tiny,
// size. The strings read must be those of a split of each file at its terminators, a last string
// without a terminator counting.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <thread>

#include "data/LineInput.h"
#include "filesort/LineStreams.h"
#include "fuzz/FuzzSupport.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

// Enough for lines several read buffers long and for a file that two readers share.
constexpr size_t kMostBytes = 40 << 20;
constexpr size_t kMostTerminators = 200000;
constexpr size_t kMostChunkSizes = 8;
constexpr size_t kMostChunks = 4096;

// Appends repeats copies of piece, doubling what is appended at each step.
void AppendRepeated(std::string& text, const std::string& piece, size_t repeats) {
  const size_t start = text.size();
  const size_t total = piece.size() * repeats;
  text += piece;
  while (text.size() - start < total)
    text.append(text, start, std::min(text.size() - start, total - (text.size() - start)));
}

std::string TextFrom(FuzzedDataProvider& input, char terminator) {
  std::string text;
  size_t terminators = 0;
  while (input.remaining_bytes() > 0 && text.size() < kMostBytes) {
    const std::string piece = input.ConsumeRandomLengthString(64);
    // Large repeats are rarer, so that most runs stay quick.
    const bool huge = input.ConsumeIntegral<uint8_t>() >= 248;
    size_t repeats = input.ConsumeIntegralInRange<size_t>(1, huge ? 1 << 22 : 16);
    const auto inPiece = static_cast<size_t>(std::count(piece.begin(), piece.end(), terminator));
    if (inPiece > 0)
      repeats = std::min(repeats, std::max<size_t>(1, (kMostTerminators - terminators) / inPiece));
    if (piece.empty()) continue;
    repeats = std::min(repeats, std::max<size_t>(1, (kMostBytes - text.size()) / piece.size()));
    AppendRepeated(text, piece, repeats);
    terminators += repeats * inPiece;
    if (terminators >= kMostTerminators) break;
  }
  return text;
}

// The plain reading: a string ends at each terminator; what follows the last one counts when it is
// not empty.
std::vector<std::string_view> Split(std::string_view text, char terminator) {
  std::vector<std::string_view> strings;
  while (!text.empty()) {
    const size_t end = text.find(terminator);
    strings.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return strings;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) Fail("cannot write the test file");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// A file that holds the bytes, as the reader opens it by name: a regular file in memory, or a pipe
// that a thread of its own fills chunk by chunk.
class TestFile {
 public:
  TestFile(std::string_view bytes, bool pipeline, const std::vector<size_t>& chunkSizes) {
    if (!pipeline) {
      fd_ = memfd_create("fuzz-line-input", MFD_CLOEXEC);
      if (fd_ < 0) Fail("memfd_create failed");
      WriteAll(fd_, bytes);
      return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe failed");
    fd_ = ends[0];
    feeder_ = std::thread([=] {
      std::string_view left = bytes;
      for (size_t k = 0; !left.empty(); ++k) {
        const size_t chunk = std::min(left.size(), chunkSizes[k % chunkSizes.size()]);
        WriteAll(ends[1], left.substr(0, chunk));
        left.remove_prefix(chunk);
      }
      close(ends[1]);
    });
  }
  ~TestFile() {
    if (feeder_.joinable()) feeder_.join();
    close(fd_);
  }
  TestFile(const TestFile&) = delete;
  TestFile& operator=(const TestFile&) = delete;

  std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
  std::thread feeder_;
};

// Bytes handed out in chunks of the given sizes in turn, however much is asked for.
class ChunkedSource : public LineSource {
 public:
  ChunkedSource(std::string_view bytes, const std::vector<size_t>& chunkSizes)
      : bytes_(bytes), chunkSizes_(chunkSizes) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t chunk = std::min({size, bytes_.size(), chunkSizes_[reads_++ % chunkSizes_.size()]});
    std::copy_n(bytes_.data(), chunk, buffer);
    bytes_.remove_prefix(chunk);
    return chunk;
  }
  std::string Name() const override { return "fuzz"; }

 private:
  std::string_view bytes_;
  const std::vector<size_t>& chunkSizes_;
  size_t reads_ = 0;
};

void CheckStreamingReader(std::string_view text, char terminator, const std::vector<size_t>& chunkSizes,
                          size_t bufferBytes) {
  ChunkedSource source(text, chunkSizes);
  LineReader reader(source, terminator, bufferBytes);
  const std::vector<std::string_view> expected = Split(text, terminator);
  size_t count = 0;
  for (std::string_view line; reader.Next(line); ++count) {
    Expect(count < expected.size(), "the streaming reader gives more lines than the split");
    Expect(line == expected[count], "line " + std::to_string(count) + " of the streaming reader differs");
  }
  Expect(count == expected.size(), "the streaming reader gives fewer lines than the split");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const char terminator = input.ConsumeBool() ? '\0' : '\n';
  const bool firstIsPipe = input.ConsumeBool();
  const bool secondIsPipe = input.ConsumeBool();
  std::vector<size_t> chunkSizes(input.ConsumeIntegralInRange<size_t>(1, kMostChunkSizes));
  for (size_t& chunk : chunkSizes) chunk = input.ConsumeIntegralInRange<size_t>(1, 1 << 23);
  const auto bufferBytes = input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(1, 64)
                                               : input.ConsumeIntegralInRange<size_t>(1, 1 << 20);
  const std::string text = TextFrom(input, terminator);
  // Reads and writes of a few bytes over a file of megabytes would take minutes: at most a few
  // thousand of them per file.
  const size_t leastChunk = text.size() / kMostChunks + 1;
  for (size_t& chunk : chunkSizes) chunk = std::max(chunk, leastChunk);
  const size_t cut = text.empty() ? 0 : input.ConsumeIntegralInRange<size_t>(0, text.size());
  const std::string_view first = std::string_view(text).substr(0, cut);
  const std::string_view second = std::string_view(text).substr(cut);

  InputStrings read;
  {
    const TestFile firstFile(first, firstIsPipe, chunkSizes);
    const TestFile secondFile(second, secondIsPipe, chunkSizes);
    ReadStrings({firstFile.Name(), secondFile.Name()}, terminator, read);
  }

  std::vector<std::string_view> expected = Split(first, terminator);
  for (std::string_view s : Split(second, terminator)) expected.push_back(s);
  Expect(read.list.Count() == static_cast<int32_t>(expected.size()),
         "read " + std::to_string(read.list.Count()) + " strings, the split gives " +
             std::to_string(expected.size()));
  size_t longest = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    Expect(read.list.Get(static_cast<int32_t>(i)).View() == expected[i],
           "string " + std::to_string(i) + " differs from the split");
    longest = std::max(longest, expected[i].size());
  }
  Expect(read.longest == static_cast<int32_t>(longest), "the longest length read is wrong");

  CheckStreamingReader(text, terminator, chunkSizes, std::max(bufferBytes, leastChunk));
  return 0;
}
