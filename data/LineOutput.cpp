#include "data/LineOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/SystemErrors.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

// Strings at least this long are written from where they lie; shorter ones and the terminators are
// copied, so that each write carries many bytes.
constexpr size_t kDirectBytes = 4096;
// The strings are measured by blocks of this many, and a chunk of output is whole blocks that
// copy at least this many bytes: at most one block's worth more.
constexpr int32_t kBlockStrings = 256;
constexpr size_t kChunkBytes = 1 << 20;
// Chunks copied ahead of the write, or, written at their places, threads at once (a chunk's buffer
// each): their buffers are all the memory the output takes.
constexpr size_t kMostChunksAhead = 16;
constexpr int kMostPieces = 1024;  // the least IOV_MAX that POSIX allows
// How many strings ahead the characters are asked for, so that they are in the cache when needed:
// a string's start (its length among it) first, then the rest of the bytes that will be copied.
constexpr int32_t kPrefetchDistance = 16;
constexpr int32_t kStartPrefetchDistance = 2 * kPrefetchDistance;
constexpr size_t kCacheLineBytes = 64;
// A file takes the bytes more slowly than a few threads copy them: more copiers only compete with
// the writes for the memory, and slow them.
constexpr unsigned kMostFileCopiers = 4;

// What a string, or strings, bring to the output: every byte, and those that are copied.
struct Bytes {
  size_t written = 0;
  size_t copied = 0;

  Bytes& operator+=(const Bytes& more) {
    written += more.written;
    copied += more.copied;
    return *this;
  }
};

struct Chunk {
  int32_t first;  // its strings, first to end - 1
  int32_t end;
  Bytes bytes;
};

Bytes BytesOf(const AnsiString& s) {
  const auto length = static_cast<size_t>(s.Length());
  return {length + 1, (length < kDirectBytes ? length : 0) + 1};
}

// Cuts the list into chunks, measuring blocks of strings on every thread of the pool.
std::vector<Chunk> CutIntoChunks(const TStringList& list, TaskPool& pool) {
  const int32_t count = list.Count();
  const auto blocks = static_cast<size_t>((count + kBlockStrings - 1) / kBlockStrings);
  std::vector<Bytes> blockBytes(blocks);
  const size_t tasks = std::min(blocks, size_t{pool.Threads()} * 4);
  pool.ParallelFor(tasks, [&](size_t task) {
    for (size_t block = blocks * task / tasks; block < blocks * (task + 1) / tasks; ++block) {
      const auto first = static_cast<int32_t>(block) * kBlockStrings;
      const int32_t end = std::min(count, first + kBlockStrings);
      Bytes bytes;
      for (int32_t i = first; i < end; ++i) {
        if (i + kPrefetchDistance < end) list.Get(i + kPrefetchDistance).Prefetch();
        bytes += BytesOf(list.Get(i));
      }
      blockBytes[block] = bytes;
    }
  });
  std::vector<Chunk> chunks;
  for (size_t block = 0; block < blocks; ++block) {
    const auto first = static_cast<int32_t>(block) * kBlockStrings;
    if (chunks.empty() || chunks.back().bytes.copied >= kChunkBytes) chunks.push_back({first, first, {}});
    chunks.back().end = std::min(count, first + kBlockStrings);
    chunks.back().bytes += blockBytes[block];
  }
  return chunks;
}

bool IsRegularFile(int fd, struct stat& status) { return fstat(fd, &status) == 0 && S_ISREG(status.st_mode); }

bool Appends(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_APPEND);
}

// A regular file's room for the whole output, claimed at once where the writes will put it: the file
// system can then lay it out in one piece instead of finding room write after write. The size is
// still set by the writes. File systems without the call are simply written to.
void ClaimRoom(int fd, const std::vector<Chunk>& chunks) {
  size_t bytes = 0;
  for (const Chunk& chunk : chunks) bytes += chunk.bytes.written;
  struct stat status {};
  if (bytes == 0 || !IsRegularFile(fd, status)) return;
  const off_t at = Appends(fd) ? status.st_size : lseek(fd, 0, SEEK_CUR);
  if (at >= 0) fallocate(fd, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(bytes));
}

// Where the chunks may each be written at an offset of their own, by the thread that copied them: a
// regular file that does not append, whose offset stands at its end. A failure then cuts the file back
// to the chunks before the one that failed, leaving what a write in order would have left; beyond the
// end there is nothing of the file's own to cut. nullopt elsewhere, where the bytes go in order.
std::optional<off_t> PositionedStart(int fd) {
  struct stat status {};
  if (!IsRegularFile(fd, status) || Appends(fd)) return std::nullopt;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at != status.st_size) return std::nullopt;
  return at;
}

[[noreturn]] void ThrowWriteError(std::string_view destination, int error) {
  throw OutputError("erreur d'écriture sur " + std::string(destination) + " : " + SystemErrorText(error));
}

void PrefetchCopiedBytes(const AnsiString& s) {
  const auto length = static_cast<size_t>(s.Length());
  if (length >= kDirectBytes) return;
  for (size_t at = kCacheLineBytes; at < length; at += kCacheLineBytes) __builtin_prefetch(s.Data() + at);
}

// One chunk's output: its copied bytes, and the pieces to write, which point into them or at the
// long strings themselves.
class ChunkBuffer {
 public:
  static constexpr off_t kAtFileOffset = -1;

  void Fill(const TStringList& list, const Chunk& chunk, char terminator) {
    if (capacity_ < chunk.bytes.copied) {
      capacity_ = std::max(chunk.bytes.copied, kChunkBytes + kChunkBytes / 4);
      bytes_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
    pieces_.clear();
    char* const start = bytes_.get();
    char* at = start;
    char* pieceStart = start;
    for (int32_t i = chunk.first; i < chunk.end; ++i) {
      if (i + kStartPrefetchDistance < chunk.end) list.Get(i + kStartPrefetchDistance).Prefetch();
      if (i + kPrefetchDistance < chunk.end) PrefetchCopiedBytes(list.Get(i + kPrefetchDistance));
      const AnsiString& s = list.Get(i);
      const auto length = static_cast<size_t>(s.Length());
      if (length >= kDirectBytes) {
        if (at > pieceStart) pieces_.push_back({pieceStart, static_cast<size_t>(at - pieceStart)});
        pieces_.push_back({const_cast<char*>(s.Data()), length});
        pieceStart = at;
      } else {
        std::memcpy(at, s.Data(), length);
        at += length;
      }
      *at++ = terminator;
    }
    pieces_.push_back({pieceStart, static_cast<size_t>(at - pieceStart)});
  }

  // Hands the pieces to the system, as many writes as it takes, at the file's offset or, from at on,
  // at offsets of their own; false with errno set on failure.
  bool WriteTo(int fd, off_t at = kAtFileOffset) {
    iovec* piece = pieces_.data();
    size_t left = pieces_.size();
    while (left > 0) {
      const int count = static_cast<int>(std::min<size_t>(left, kMostPieces));
      const ssize_t written = at == kAtFileOffset ? writev(fd, piece, count) : pwritev(fd, piece, count, at);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return false;
      if (at != kAtFileOffset) at += written;
      auto done = static_cast<size_t>(written);
      while (left > 0 && done >= piece->iov_len) {
        done -= piece->iov_len;
        ++piece;
        --left;
      }
      if (left > 0) {
        piece->iov_base = static_cast<char*>(piece->iov_base) + done;
        piece->iov_len -= done;
      }
    }
    return true;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  std::vector<iovec> pieces_;
};

// Chunks copied by the pool's threads into a ring of buffers and written in order by the caller.
// The copy of a chunk is handed to the pool once its buffer's previous chunk is written; the write
// of a chunk waits for its copy.
class OrderedWriter {
 public:
  OrderedWriter(const TStringList& list, char terminator, int fd, std::string_view destination,
                unsigned threads)
      : list_(list), terminator_(terminator), fd_(fd), destination_(destination), pool_(threads) {}

  void Run() {
    chunks_ = CutIntoChunks(list_, pool_);
    ClaimRoom(fd_, chunks_);
    buffers_.resize(std::min(chunks_.size(), pool_.Threads() == 1 ? 1 : kMostChunksAhead));
    filled_.assign(buffers_.size(), kNone);
    if (pool_.Threads() == 1) {
      for (size_t k = 0; k < chunks_.size(); ++k) {
        buffers_[0].Fill(list_, chunks_[k], terminator_);
        if (!buffers_[0].WriteTo(fd_)) ThrowWriteError(errno);
      }
      return;
    }
    for (size_t k = 0; k < buffers_.size(); ++k) pool_.Spawn([this, k] { Copy(k); });
    const int error = WriteInOrder();
    pool_.RunAll();
    if (error != 0) ThrowWriteError(error);
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  [[noreturn]] void ThrowWriteError(int error) const { ombrelis::ThrowWriteError(destination_, error); }

  void Copy(size_t k) {
    const size_t slot = k % buffers_.size();
    try {
      buffers_[slot].Fill(list_, chunks_[k], terminator_);
    } catch (...) {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      copied_.notify_one();
      throw;
    }
    const std::lock_guard lock(mutex_);
    filled_[slot] = k;
    copied_.notify_one();
  }

  // Writes the chunks as their copies end; returns 0, or the error of the write that failed.
  int WriteInOrder() {
    for (size_t k = 0; k < chunks_.size(); ++k) {
      const size_t slot = k % buffers_.size();
      {
        std::unique_lock lock(mutex_);
        copied_.wait(lock, [&] { return stopped_ || filled_[slot] == k; });
        if (stopped_) return 0;
      }
      if (!buffers_[slot].WriteTo(fd_)) return errno;
      const size_t next = k + buffers_.size();
      if (next < chunks_.size()) pool_.Spawn([this, next] { Copy(next); });
    }
    return 0;
  }

  const TStringList& list_;
  const char terminator_;
  const int fd_;
  const std::string_view destination_;
  TaskPool pool_;
  std::vector<Chunk> chunks_;
  std::vector<ChunkBuffer> buffers_;
  std::mutex mutex_;
  std::condition_variable copied_;
  std::vector<size_t> filled_;  // the chunk each buffer holds, once copied
  bool stopped_ = false;        // a copy failed
};

// Chunks that each thread of the pool copies in turn and writes at its place in a file, the place
// found from the lengths of the chunks before it: the copies and the writes of all threads go on side
// by side, each thread's buffer free again as soon as its write returns. The file's offset is left at
// the output's end, as writes in order would leave it.
class PositionedWriter {
 public:
  PositionedWriter(const TStringList& list, char terminator, int fd, std::string_view destination,
                   unsigned threads, off_t start, bool flushed)
      : list_(list),
        terminator_(terminator),
        fd_(fd),
        destination_(destination),
        start_(start),
        flushed_(flushed),
        pool_(threads) {}

  void Run() {
    chunks_ = CutIntoChunks(list_, pool_);
    ClaimRoom(fd_, chunks_);
    offsets_.reserve(chunks_.size() + 1);
    offsets_.push_back(start_);
    for (const Chunk& chunk : chunks_) offsets_.push_back(offsets_.back() + static_cast<off_t>(chunk.bytes.written));
    for (unsigned lane = 0; lane < std::min<size_t>(pool_.Threads(), chunks_.size()); ++lane)
      pool_.Spawn([this] { CopyAndWrite(); });
    try {
      pool_.RunAll();
    } catch (...) {
      CutAfterWritten();
      throw;
    }
    if (failed_ != kNone) {
      CutAfterWritten();
      ThrowWriteError(destination_, error_);
    }
    // Whatever writes to the file next (a shell's next command) starts where the output ends.
    if (lseek(fd_, offsets_.back(), SEEK_SET) < 0) ThrowWriteError(destination_, errno);
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  // Takes the chunks in their order, so that every chunk before one that failed was taken before it,
  // and is written once the threads are done.
  void CopyAndWrite() {
    ChunkBuffer buffer;
    for (size_t k; !stopped_ && (k = next_++) < chunks_.size();) {
      try {
        buffer.Fill(list_, chunks_[k], terminator_);
      } catch (...) {
        Fail(k, 0);
        throw;
      }
      if (!buffer.WriteTo(fd_, offsets_[k])) {
        Fail(k, errno);
      } else if (flushed_) {
        sync_file_range(fd_, offsets_[k], offsets_[k + 1] - offsets_[k], SYNC_FILE_RANGE_WRITE);
      }
    }
  }

  void Fail(size_t k, int error) {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    if (k < failed_) failed_ = k, error_ = error;
  }

  // The file ends with the last chunk before the first that failed.
  void CutAfterWritten() const {
    if (failed_ != kNone && ftruncate(fd_, offsets_[failed_]) == 0) lseek(fd_, offsets_[failed_], SEEK_SET);
  }

  const TStringList& list_;
  const char terminator_;
  const int fd_;
  const std::string_view destination_;
  const off_t start_;
  const bool flushed_;
  TaskPool pool_;
  std::vector<Chunk> chunks_;
  std::vector<off_t> offsets_;  // where each chunk starts, then where the output ends
  std::atomic<size_t> next_ = 0;
  std::atomic<bool> stopped_ = false;
  std::mutex mutex_;
  size_t failed_ = kNone;  // the first chunk whose copy or write failed
  int error_ = 0;
};

}  // namespace

void WriteStrings(const TStringList& list, char terminator, int fd, std::string_view destination,
                  unsigned threads, bool flushed) {
  if (threads == 0) threads = AvailableCores();
  const std::optional<off_t> start = threads > 1 ? PositionedStart(fd) : std::nullopt;
  if (start) {
    PositionedWriter(list, terminator, fd, destination, std::min<unsigned>(threads, kMostChunksAhead), *start, flushed)
        .Run();
    return;
  }
  struct stat status {};
  if (IsRegularFile(fd, status)) threads = std::min(kMostFileCopiers, threads);
  OrderedWriter(list, terminator, fd, destination, threads).Run();
}

}  // namespace ombrelis
