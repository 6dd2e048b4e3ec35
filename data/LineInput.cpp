#include "data/LineInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "strings/AnsiString.h"
#include "strings/StringBlocks.h"
#include "strings/SysUtils.h"
#include "strings/TextBlocks.h"
#include "system/HugePageHeap.h"
#include "system/MemoryGuard.h"
#include "system/SystemErrors.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr size_t kChunkBytes = 1 << 20;
// Below this much, one thread reads the file; above, each part of it is at least this much.
constexpr uint64_t kBytesPerReader = 16 << 20;
// A large file is cut into a few parts per reader, each reader taking the next part left: the fresh
// memory a part's strings fill costs the kernel (on a virtual machine, the host) far more at some
// times than at others, and a reader held up by it then holds up only its part, not a whole share.
constexpr unsigned kPartsPerReader = 4;
// How much memory the guard is asked for at once, when that much is available.
constexpr uint64_t kGuardStepBytes = 64 << 20;
// Room the sort itself will want for each string: its entry in the list, and the parallel sort's
// two items of 12 bytes.
constexpr uint64_t kSortBytesPerString = 32;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

std::string Named(const std::string& file) { return file == "-" ? "l'entrée standard" : Quoted(file); }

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
// at or after the stop position are left to the next reader, and those after the most strings asked
// for are left unread. When told to, it drops everything up to
// the first terminator: a reader that starts inside the file starts inside its first string, which
// belongs to the reader before it (the byte just before the start position is read for that reason).
class StringCutter {
 public:
  // partBytes: how many bytes this cutter will see, about; 0 when that is not known.
  // helpers: the threads besides this one that may fault the memory of its strings in ahead.
  StringCutter(const std::string& file, char terminator, uint64_t start, uint64_t stop, bool skipFirst,
               uint64_t partBytes, unsigned helpers, size_t mostStrings = kEveryString)
      : file_(file),
        terminator_(terminator),
        stringStart_(start),
        stop_(stop),
        mostStrings_(mostStrings),
        skipping_(skipFirst),
        partBytes_(partBytes),
        helpers_(helpers) {}

  // Whether the strings left belong to the next reader or were not asked for.
  bool Done() const { return stringStart_ >= stop_ || strings_.size() >= mostStrings_; }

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
    // Read while the bytes are in the cache; bytes of a neighbour's part may raise it too, which only
    // costs a needless check later.
    if (!hasNul_ && terminator_ != '\0')
      hasNul_ = std::memchr(p, '\0', static_cast<size_t>(end - p)) != nullptr;
    while (p < end) {
      if (Done()) return false;
      const char* found = static_cast<const char*>(std::memchr(p, terminator_, static_cast<size_t>(end - p)));
      if (!found) {
        Pend(p, end);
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
    return !Done();
  }

  // The end of the file: a last string without a terminator counts.
  void Finish() {
    if (!pending_.empty() && !skipping_ && !Done()) Emit(pending_);
    pending_.clear();
  }

  std::vector<AnsiString>& Strings() { return strings_; }
  int32_t Longest() const { return longest_; }
  bool HasNul() const { return hasNul_; }

 private:
  void Emit(std::string_view text) {
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) ThrowTooLong();
    longest_ = std::max(longest_, static_cast<int32_t>(text.size()));
    strings_.push_back(blocks_->New(text));
  }

  // Keeps the start of a string that goes on in the next bytes. A string is refused as soon as it
  // cannot be made, before the rest of it is read: past the length a string may have, or once its
  // next growth, with the copy that makes it a string, would not fit in memory (the guard's check of
  // each read counts its bytes once, while the pending bytes grow by doubling and are then copied).
  void Pend(const char* p, const char* end) {
    const size_t size = pending_.size() + static_cast<size_t>(end - p);
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) ThrowTooLong();
    if (size > pending_.capacity()) {
      const size_t capacity = std::max(size, 2 * pending_.capacity());
      EnsureMemoryAvailable(capacity + size);
      pending_.reserve(capacity);
    }
    pending_.append(p, end);
  }

  [[noreturn]] void ThrowTooLong() const {
    throw InputError("chaîne trop longue dans " + Named(file_) + " (plus de 2147483647 octets)");
  }

  // The memory guard: before strings are made, room for them and for what sorting them will need.
  // The system is asked for a good amount at a time, since asking costs a few file reads.
  void EnsureRoomFor(const char* p, const char* end) {
    const auto size = static_cast<uint64_t>(end - p);
    const uint64_t strings = CountByte({p, static_cast<size_t>(size)}, terminator_) + 1;
    const uint64_t needed = size + strings * (AnsiString::FootprintBytes(1) + kSortBytesPerString);
    if (!blocks_) {
      const Expected expected = ExpectedOfPart(p, end);
      blocks_.emplace(expected.bytes, helpers_,
                      HugePagesPayForFreshMemory() ? StringBlocks::Pages::Huge : StringBlocks::Pages::Small);
      strings_.reserve(expected.strings + expected.strings / 16);
    }
    if (needed > roomLeft_) roomLeft_ = GrantMemory(needed, std::max(needed, kGuardStepBytes));
    roomLeft_ -= needed;
  }

  const std::string& file_;
  const char terminator_;
  uint64_t stringStart_;  // file position of the string being cut
  const uint64_t stop_;
  const size_t mostStrings_;
  bool skipping_;
  std::string pending_;
  // What the strings of the whole part will take in blocks, and how many there will be, judged from
  // the strings its first bytes hold. Reserving that at once spares the blocks a growth by doubling,
  // which could leave as much unused as the strings take, and the strings' list its copies.
  struct Expected {
    uint64_t bytes = 0;
    uint64_t strings = 0;
  };
  Expected ExpectedOfPart(const char* p, const char* end) const {
    uint64_t sampled = 0;
    Expected taken;
    for (const char* found;
         (found = static_cast<const char*>(std::memchr(p, terminator_, static_cast<size_t>(end - p))));
         p = found + 1) {
      const auto length = static_cast<uint64_t>(found - p);
      sampled += length + 1;
      taken.bytes +=
          StringBlocks::StringBytes(static_cast<int32_t>(std::min<uint64_t>(length, kLongestSampled)));
      ++taken.strings;
    }
    if (partBytes_ == 0 || sampled == 0) return {};
    const double scale = static_cast<double>(partBytes_) / static_cast<double>(sampled);
    return {static_cast<uint64_t>(scale * static_cast<double>(taken.bytes)),
            static_cast<uint64_t>(scale * static_cast<double>(taken.strings))};
  }
  // Longer strings take heap blocks of their own; counting them this long only makes the estimate high.
  static constexpr uint64_t kLongestSampled = 1 << 16;

  const uint64_t partBytes_;
  const unsigned helpers_;
  std::optional<StringBlocks> blocks_;  // where this reader's strings are made, from its first bytes on
  // In one piece reserved ahead: a list of small pieces would grow the heap a page at a time, each
  // growth waiting for the other readers' page faults.
  std::vector<AnsiString> strings_;
  int32_t longest_ = 0;
  bool hasNul_ = false;
  uint64_t roomLeft_ = 0;  // what the last check of the memory guard still covers
};

// Reads into the cutter until it is done or the input ends: from position on with pread, or, when
// there is no position (a pipe, a terminal), from where the input stands with read. A cutter that
// wants no string reads nothing, so that a pipe whose writer waits is not waited for.
// A regular file is copied too rather than mapped: a string's header sits just before its characters,
// which leaves a line in place no room for one, and copies keep the strings whole when the file is
// changed or cut short while it is read, where the pages of a mapping would change under the sort or
// fault the reader.
void ReadInto(int fd, const std::string& file, StringCutter& cutter, std::optional<uint64_t> position) {
  if (cutter.Done()) return;
  const ReadBuffer buffer;
  for (;;) {
    const ssize_t got = position ? pread(fd, buffer.Bytes(), kChunkBytes, static_cast<off_t>(*position))
                                 : read(fd, buffer.Bytes(), kChunkBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowReadError(file, errno);
    if (got == 0) break;
    if (position) *position += static_cast<uint64_t>(got);
    if (!cutter.Take(buffer.Bytes(), static_cast<size_t>(got))) return;
  }
  cutter.Finish();
}

// Places for that many more strings at the end of the list, their memory readied by the pool's threads
// when there is one; returns the first.
int32_t MakeRoom(InputStrings& input, const std::string& file, size_t strings, TaskPool* pool = nullptr) {
  if (strings > static_cast<size_t>(std::numeric_limits<int32_t>::max() - input.list.Count())) {
    throw InputError("trop de chaînes avec " + Named(file) + " (plus de 2147483647)");
  }
  return input.list.AddEmpty(static_cast<int32_t>(strings), pool);
}

// Moves the cutter's strings into their places, from first on; the cutter's list goes once they have
// left it.
void MoveInto(TStringList& list, int32_t first, StringCutter& cutter) {
  std::vector<AnsiString> strings = std::move(cutter.Strings());
  for (int32_t at = first; AnsiString & s : strings) list.Put(at++, std::move(s));
}

void NoteWhatWasCut(InputStrings& input, const StringCutter& cutter) {
  input.longest = std::max(input.longest, cutter.Longest());
  input.hasNul = input.hasNul || cutter.HasNul();
}

// Parts of at least kBytesPerReader, a few per reader where the file has that many.
unsigned PartCount(uint64_t bytes, unsigned readers) {
  return static_cast<unsigned>(
      std::clamp<uint64_t>(bytes / kBytesPerReader, readers, readers * kPartsPerReader));
}

// How many helpers the reader of part k of parts may start to fault its strings' memory in: the
// threads that the parts leave, shared among them (none once there are as many parts as threads).
unsigned FaultHelpers(unsigned k, unsigned parts, unsigned threads) {
  const unsigned spare = threads > parts ? threads - parts : 0;
  return spare / parts + (k < spare % parts ? 1 : 0);
}

// Splits [start, end) of a regular file into parts that readers cut at the same time, each taking
// the next part left, then move into the list at the same time, each part into its own range. The
// caller is one of the readers, and reads any part whose thread the system refuses to start; threads
// beyond the parts help fault their strings' memory in.
void ReadInParallel(int fd, const std::string& file, char terminator, uint64_t start, uint64_t end,
                    unsigned readers, unsigned threads, InputStrings& input) {
  const unsigned parts = PartCount(end - start, readers);
  std::vector<std::unique_ptr<StringCutter>> cutters;
  std::vector<uint64_t> partStarts;
  const uint64_t share = (end - start) / parts;
  for (unsigned k = 0; k < parts; ++k) {
    const uint64_t from = start + k * share;
    const uint64_t to = k + 1 == parts ? kNoLimit : from + share;
    const bool inside = k > 0;
    partStarts.push_back(inside ? from - 1 : from);
    const uint64_t partBytes = (k + 1 == parts ? end : to) - partStarts.back();
    cutters.push_back(std::make_unique<StringCutter>(file, terminator, partStarts.back(), to, inside,
                                                     partBytes, FaultHelpers(k, parts, threads)));
  }
  // The first failure in the file's order is the one reported, as a single reader would meet it.
  std::vector<std::exception_ptr> failures(parts);
  TaskPool pool(readers);
  pool.ParallelFor(parts, [&](size_t k) {
    try {
      ReadInto(fd, file, *cutters[k], partStarts[k]);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  size_t total = 0;
  for (const auto& cutter : cutters) total += cutter->Strings().size();
  std::vector<int32_t> firsts;
  for (int32_t at = MakeRoom(input, file, total, &pool); const auto& cutter : cutters) {
    firsts.push_back(at);
    at += static_cast<int32_t>(cutter->Strings().size());
  }
  pool.ParallelFor(parts, [&](size_t k) { MoveInto(input.list, firsts[k], *cutters[k]); });
  for (const auto& cutter : cutters) NoteWhatWasCut(input, *cutter);
}

unsigned ReaderCount(uint64_t bytes, unsigned threads) {
  return static_cast<unsigned>(std::clamp<uint64_t>(bytes / kBytesPerReader, 1, threads));
}

void ReadFile(int fd, const std::string& file, char terminator, ReadLimits limits, InputStrings& input) {
  const unsigned threads = limits.threads;
  const size_t mostStrings = limits.mostStrings;
  struct stat status {};
  if (fstat(fd, &status) != 0) ThrowReadError(file, errno);
  if (S_ISDIR(status.st_mode)) ThrowReadError(file, EISDIR);
  const off_t start = S_ISREG(status.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
  // Part of the strings is read from the start by one reader, the parts of others being read for
  // nothing; how much of the file it reads is not known ahead.
  const bool whole = mostStrings == kEveryString;
  if (whole && start >= 0 && status.st_size > start) {
    const auto bytes = static_cast<uint64_t>(status.st_size - start);
    const unsigned readers = ReaderCount(bytes, threads);
    if (readers > 1) {
      ReadInParallel(fd, file, terminator, static_cast<uint64_t>(start),
                     static_cast<uint64_t>(status.st_size), readers, threads, input);
      return;
    }
  }
  const uint64_t fileBytes =
      whole && start >= 0 && status.st_size > start ? static_cast<uint64_t>(status.st_size - start) : 0;
  StringCutter cutter(file, terminator, 0, kNoLimit, false, fileBytes, FaultHelpers(0, 1, threads),
                      mostStrings);
  ReadInto(fd, file, cutter, std::nullopt);
  MoveInto(input.list, MakeRoom(input, file, cutter.Strings().size()), cutter);
  NoteWhatWasCut(input, cutter);
}

}  // namespace

void ThrowReadError(const std::string& file, int error) {
  throw InputError("impossible de lire " + Named(file) + " : " + SystemErrorText(error));
}

void ReadStrings(const std::vector<std::string>& files, char terminator, InputStrings& input,
                 ReadLimits limits) {
  if (limits.threads == 0) limits.threads = AvailableCores();
  for (const std::string& file : files) {
    const size_t wanted =
        limits.mostStrings == kEveryString
            ? kEveryString
            : limits.mostStrings - std::min(limits.mostStrings, static_cast<size_t>(input.list.Count()));
    if (file == "-") {
      ReadFile(STDIN_FILENO, file, terminator, {limits.threads, wanted}, input);
      continue;
    }
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowReadError(file, errno);
    try {
      ReadFile(fd, file, terminator, {limits.threads, wanted}, input);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
  }
}

}  // namespace ombrelis
