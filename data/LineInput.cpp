#include "data/LineInput.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <thread>

#include "platform/AnsiString.h"
#include "platform/MemoryGuard.h"
#include "platform/StringBlocks.h"
#include "platform/SysUtils.h"
#include "platform/SystemErrors.h"

namespace ombrelis {

namespace {

constexpr size_t kChunkBytes = 4 << 20;
// Below this much, one thread reads the file; above, each thread gets at least this much.
constexpr uint64_t kBytesPerReader = 16 << 20;
constexpr unsigned kMostReaders = 8;
// Below the 64 MiB that glibc gives one arena's heap at most, so that a new heap takes the padding.
constexpr int kArenaPadBytes = 48 << 20;
// How much memory the guard is asked for at once, when that much is available.
constexpr uint64_t kGuardStepBytes = 64 << 20;
// Room the sort itself will want for each string: its entry in the list and in the buckets.
constexpr uint64_t kSortBytesPerString = 32;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

std::string Named(const std::string& file) { return file == "-" ? "l'entrée standard" : Quoted(file); }

[[noreturn]] void ThrowReadError(const std::string& file, int error) {
  throw InputError("impossible de lire " + Named(file) + " : " + SystemErrorText(error));
}

// A read buffer mapped on its own rather than taken from the allocator, so that its memory goes back
// to the system when it is released instead of staying among the strings.
class ReadBuffer {
 public:
  ReadBuffer()
      : bytes_(static_cast<char*>(
            mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    if (bytes_ == MAP_FAILED) throw EOutOfMemory();
  }
  ~ReadBuffer() { munmap(bytes_, kChunkBytes); }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  char* Bytes() const { return bytes_; }

 private:
  char* const bytes_;
};

// Cuts bytes into strings. The bytes come in order from a given file position on; strings that begin
// at or after the stop position are left to the next reader. When told to, it drops everything up to
// the first terminator: a reader that starts inside the file starts inside its first string, which
// belongs to the reader before it (the byte just before the start position is read for that reason).
class StringCutter {
 public:
  StringCutter(const std::string& file, char terminator, uint64_t start, uint64_t stop, bool skipFirst)
      : file_(file), terminator_(terminator), stringStart_(start), stop_(stop), skipping_(skipFirst) {}

  // Takes the next bytes; returns false once a string starting at or after the stop position is met.
  bool Take(const char* data, size_t size) {
    const char* const end = data + size;
    const char* p = data;
    if (skipping_) {
      const char* found = static_cast<const char*>(std::memchr(p, terminator_, size));
      if (!found) {
        stringStart_ += size;
        return true;
      }
      stringStart_ += static_cast<uint64_t>(found + 1 - p);
      p = found + 1;
      skipping_ = false;
    }
    EnsureRoomFor(p, end);
    while (p < end) {
      if (stringStart_ >= stop_) return false;
      const char* found = static_cast<const char*>(std::memchr(p, terminator_, static_cast<size_t>(end - p)));
      if (!found) {
        pending_.append(p, end);
        return true;
      }
      const std::string_view piece(p, static_cast<size_t>(found - p));
      stringStart_ += pending_.size() + piece.size() + 1;
      if (pending_.empty()) {
        Emit(piece);
      } else {
        pending_.append(piece);
        Emit(pending_);
        pending_.clear();
      }
      p = found + 1;
    }
    return stringStart_ < stop_;
  }

  // The end of the file: a last string without a terminator counts.
  void Finish() {
    if (!pending_.empty() && !skipping_ && stringStart_ < stop_) Emit(pending_);
    pending_.clear();
  }

  std::vector<AnsiString>& Strings() { return strings_; }
  int32_t Longest() const { return longest_; }

 private:
  void Emit(std::string_view text) {
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      throw InputError("chaîne trop longue dans " + Named(file_) + " (plus de 2147483647 octets)");
    }
    longest_ = std::max(longest_, static_cast<int32_t>(text.size()));
    strings_.push_back(blocks_.New(text));
  }

  // The memory guard: before strings are made, room for them and for what sorting them will need.
  // The system is asked for a good amount at a time, since asking costs a few file reads.
  void EnsureRoomFor(const char* p, const char* end) {
    const auto size = static_cast<uint64_t>(end - p);
    const uint64_t strings = static_cast<uint64_t>(std::count(p, end, terminator_)) + 1;
    const uint64_t needed = size + strings * (AnsiString::FootprintBytes(1) + kSortBytesPerString);
    if (needed > roomLeft_) roomLeft_ = GrantMemory(needed, std::max(needed, kGuardStepBytes));
    roomLeft_ -= needed;
  }

  const std::string& file_;
  const char terminator_;
  uint64_t stringStart_;  // file position of the string being cut
  const uint64_t stop_;
  bool skipping_;
  std::string pending_;
  StringBlocks blocks_;  // where this reader's strings are made
  std::vector<AnsiString> strings_;
  int32_t longest_ = 0;
  uint64_t roomLeft_ = 0;  // what the last check of the memory guard still covers
};

// Reads from the current position of fd to its end.
void ReadSequentially(int fd, const std::string& file, StringCutter& cutter) {
  const ReadBuffer buffer;
  for (;;) {
    const ssize_t got = read(fd, buffer.Bytes(), kChunkBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowReadError(file, errno);
    if (got == 0) break;
    cutter.Take(buffer.Bytes(), static_cast<size_t>(got));
  }
  cutter.Finish();
}

// Reads positions from start on with pread, until the cutter is done or the file ends.
void ReadPart(int fd, const std::string& file, StringCutter& cutter, uint64_t start) {
  const ReadBuffer buffer;
  auto position = static_cast<off_t>(start);
  for (;;) {
    const ssize_t got = pread(fd, buffer.Bytes(), kChunkBytes, position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowReadError(file, errno);
    if (got == 0) break;
    position += got;
    if (!cutter.Take(buffer.Bytes(), static_cast<size_t>(got))) return;
  }
  cutter.Finish();
}

void Append(InputStrings& input, const std::string& file, StringCutter& cutter) {
  std::vector<AnsiString>& strings = cutter.Strings();
  if (strings.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - input.list.Count())) {
    throw InputError("trop de chaînes avec " + Named(file) + " (plus de 2147483647)");
  }
  for (AnsiString& s : strings) input.list.Add(std::move(s));
  strings = {};
  input.longest = std::max(input.longest, cutter.Longest());
}

// Splits [start, end) of a regular file among readers that cut their parts at the same time.
void ReadInParallel(int fd, const std::string& file, char terminator, uint64_t start, uint64_t end,
                    unsigned readers, InputStrings& input) {
  // Each reader's strings come from an arena of its own, which glibc widens page by page, each time
  // with a call that every other thread has to wait for. Padding each widening makes it rare.
  mallopt(M_TOP_PAD, kArenaPadBytes);
  std::vector<std::unique_ptr<StringCutter>> cutters;
  std::vector<std::exception_ptr> failures(readers);
  std::vector<std::thread> threads;
  const uint64_t share = (end - start) / readers;
  for (unsigned k = 0; k < readers; ++k) {
    const uint64_t from = start + k * share;
    const uint64_t to = k + 1 == readers ? kNoLimit : from + share;
    const bool inside = k > 0;
    cutters.push_back(std::make_unique<StringCutter>(file, terminator, inside ? from - 1 : from, to, inside));
  }
  for (unsigned k = 0; k < readers; ++k) {
    threads.emplace_back([&, k] {
      try {
        const uint64_t from = start + k * share;
        ReadPart(fd, file, *cutters[k], k > 0 ? from - 1 : from);
      } catch (...) {
        failures[k] = std::current_exception();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  size_t total = 0;
  for (const auto& cutter : cutters) total += cutter->Strings().size();
  input.list.SetCapacity(static_cast<int32_t>(std::min<size_t>(
      total + static_cast<size_t>(input.list.Count()), std::numeric_limits<int32_t>::max())));
  for (const auto& cutter : cutters) Append(input, file, *cutter);
}

unsigned ReaderCount(uint64_t bytes) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::clamp<uint64_t>(bytes / kBytesPerReader, 1, std::min(cores, kMostReaders)));
}

void ReadFile(int fd, const std::string& file, char terminator, InputStrings& input) {
  struct stat status {};
  if (fstat(fd, &status) != 0) ThrowReadError(file, errno);
  if (S_ISDIR(status.st_mode)) ThrowReadError(file, EISDIR);
  const off_t start = S_ISREG(status.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
  if (start >= 0 && status.st_size > start) {
    const auto bytes = static_cast<uint64_t>(status.st_size - start);
    const unsigned readers = ReaderCount(bytes);
    if (readers > 1) {
      ReadInParallel(fd, file, terminator, static_cast<uint64_t>(start),
                     static_cast<uint64_t>(status.st_size), readers, input);
      return;
    }
  }
  StringCutter cutter(file, terminator, 0, kNoLimit, false);
  ReadSequentially(fd, file, cutter);
  Append(input, file, cutter);
}

}  // namespace

void ReadStrings(const std::vector<std::string>& files, char terminator, InputStrings& input) {
  for (const std::string& file : files) {
    if (file == "-") {
      ReadFile(STDIN_FILENO, file, terminator, input);
      continue;
    }
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowReadError(file, errno);
    try {
      ReadFile(fd, file, terminator, input);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
  }
}

}  // namespace ombrelis
