/*
 * Moves bytes between descriptors, memory and lines. LineReader pulls blocks from a LineSource and
 * cuts them into lines; LineWriter packs lines into a buffer and hands it to a ByteSink, either in
 * line or through the thread of BackgroundWrites. Both reading and writing retry calls that a
 * signal interrupts and turn other failures into exceptions. A writer's owner must call Flush
 * after the last Put, since destruction does not write the lines still in the buffer.
 */
#include "filesort/LineStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "data/FileReplacement.h"
#include "data/LineInput.h"
#include "strings/SysUtils.h"
#include "system/SystemErrors.h"

namespace ombrelis {

namespace {

// Pipes, terminals and directories get no identity, so only regular files can be found equal by
// device and inode.
std::optional<FileIdentity> IdentityOf(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

}  // namespace

void FileSource::Open() {
  if (path_ == "-") {
    fd_ = STDIN_FILENO;
    return;
  }
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) ThrowReadError(path_, errno);
  struct stat status {};
  // Opening a directory for reading succeeds, so it is refused here rather than at the first read.
  // The descriptor is released before the throw.
  if (fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
    Release();
    ThrowReadError(path_, EISDIR);
  }
}

size_t FileSource::Read(char* buffer, size_t size) {
  // Release sets fd_ back to -1, so a read after it would open a named file again from its start;
  // LineReader avoids this by not reading once it has seen the end.
  if (fd_ < 0) Open();
  for (;;) {
    const ssize_t got = read(fd_, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) ThrowReadError(path_, errno);
  }
}

std::optional<std::string> FileSource::RegularFilePath() const {
  struct stat status {};
  if (path_ == "-" || stat(path_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return path_;
}

void FileSource::Release() {
  // Standard input is left open, as it belongs to the process and not to this source.
  if (fd_ > STDIN_FILENO) close(fd_);
  fd_ = -1;
}

// By its name until it is opened: a merge opens its inputs only as it reaches them.
std::optional<FileIdentity> FileSource::Identity() const {
  if (fd_ >= 0 || path_ == "-") return IdentityOfDescriptor(fd_ >= 0 ? fd_ : STDIN_FILENO);
  return IdentityOfPath(path_);
}

size_t BytesSource::Read(char* buffer, size_t size) {
  const size_t taken = std::min(size, bytes_.size());
  std::memcpy(buffer, bytes_.data(), taken);
  bytes_.remove_prefix(taken);
  return taken;
}

void DescriptorSink::Write(const char* data, size_t size) {
  // A write may take fewer bytes than asked: if 6 of 10 go out, the next turn writes the remaining
  // 4 from data + 6.
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0)
      throw FileWriteError("erreur d'écriture sur " + description_ + " : " + SystemErrorText(errno));
    data += written;
    size -= static_cast<size_t>(written);
  }
}

std::optional<FileIdentity> DescriptorSink::Identity() const { return IdentityOfDescriptor(fd_); }

ReplacementSink::ReplacementSink(FileReplacement& replacement) : replacement_(replacement) {}

void ReplacementSink::Write(const char* data, size_t size) {
  // Called for its effect: it makes sure that opened_ holds a sink.
  Descriptor();
  opened_->Write(data, size);
}

int ReplacementSink::Descriptor() {
  if (!opened_) opened_.emplace(replacement_.Descriptor(), Description());
  return opened_->Descriptor();
}

bool ReplacementSink::FlushedAtEnd() const { return replacement_.FlushedAtCommit(); }

std::string ReplacementSink::Description() const { return Quoted(replacement_.Target()); }

std::optional<FileIdentity> ReplacementSink::Identity() const {
  return IdentityOfPath(replacement_.Target());
}

// The thread that writes a LineWriter's full buffers, one at a time, in the order handed.
class LineWriter::BackgroundWrites {
 public:
  BackgroundWrites(ByteSink& sink, size_t bufferBytes)
      : sink_(sink), writing_(bufferBytes), thread_([this] { Serve(); }) {}
  // A write already handed over is still made before the join, because Serve looks at busy_ before
  // it gives way to stopping_.
  ~BackgroundWrites() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BackgroundWrites(const BackgroundWrites&) = delete;
  BackgroundWrites& operator=(const BackgroundWrites&) = delete;

  // Once the write before is done, writes the first size bytes of buffer on the thread; buffer then
  // holds the other buffer, free to fill.
  void Write(std::vector<char>& buffer, size_t size) {
    std::unique_lock lock(mutex_);
    WaitForTheWrite(lock);
    // Swapping copies no bytes. It needs the lock and busy_ false, since the thread reads writing_
    // without the lock while busy_ is true.
    std::swap(buffer, writing_);
    size_ = size;
    busy_ = true;
    changed_.notify_all();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    WaitForTheWrite(lock);
  }

 private:
  void WaitForTheWrite(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return !busy_; });
    // The failure is cleared as it is rethrown, so one failed write is reported once.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || stopping_; });
      if (!busy_) return;
      // The lock is dropped during the write so that the caller can reach Write or Wait and sleep
      // there; busy_ keeps writing_ and size_ untouched meanwhile.
      lock.unlock();
      std::exception_ptr failure;
      try {
        sink_.Write(writing_.data(), size_);
      } catch (...) {
        // An exception leaving the thread would end the process, so it is kept for the caller's
        // next wait.
        failure = std::current_exception();
      }
      lock.lock();
      failure_ = failure;
      busy_ = false;
      changed_.notify_all();
    }
  }

  ByteSink& sink_;
  std::vector<char> writing_;
  size_t size_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;  // last, started once the rest is ready
};

LineWriter::LineWriter(ByteSink& sink, char terminator, size_t bufferBytes, bool inBackground)
    : sink_(sink), terminator_(terminator) {
  // The two buffers must have the same size, as they are swapped and Put measures against
  // whichever it holds: 1 MiB asked gives two of 512 KiB. bufferBytes is halved only once the
  // thread exists, so a failed start leaves the whole size to the single buffer.
  if (inBackground && bufferBytes >= 2) {
    try {
      background_ = std::make_unique<BackgroundWrites>(sink, bufferBytes / 2);
      bufferBytes /= 2;
    } catch (const std::system_error&) {
      // No thread to spare: the writes are made in line.
    }
  }
  buffer_.resize(std::max<size_t>(bufferBytes, 1));
}

// Defined here because unique_ptr needs the complete BackgroundWrites to delete it.
LineWriter::~LineWriter() = default;

void LineWriter::Put(std::string_view line) {
  // The terminator counts too: an empty buffer of 10 bytes takes a line of 9, while one of 10 is
  // written directly.
  if (used_ + line.size() + 1 > buffer_.size()) {
    Hand();
    if (line.size() + 1 > buffer_.size()) {
      // Waits for the background write, so that the long line lands after the lines before it and
      // the sink is not used by two threads at once.
      Flush();
      sink_.Write(line.data(), line.size());
      sink_.Write(&terminator_, 1);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, line.data(), line.size());
  used_ += line.size();
  buffer_[used_++] = terminator_;
}

void LineWriter::Hand() {
  if (used_ > 0) {
    if (background_)
      background_->Write(buffer_, used_);
    else
      sink_.Write(buffer_.data(), used_);
  }
  used_ = 0;
}

void LineWriter::Flush() {
  Hand();
  if (background_) background_->Wait();
}

// At least 2 bytes, since doubling an empty buffer in Fill would never make it grow.
LineReader::LineReader(LineSource& source, char terminator, size_t bufferBytes)
    : source_(source), terminator_(terminator), buffer_(std::max<size_t>(bufferBytes, 2)) {}

bool LineReader::Next(std::string_view& line) {
  size_t searched = 0;  // bytes after begin_ already known to hold no terminator
  for (;;) {
    // Computed again on each turn, because Fill may move the bytes or reallocate the buffer.
    // searched stays right, being counted from begin_.
    char* const start = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const auto* found =
        static_cast<const char*>(std::memchr(start + searched, terminator_, available - searched));
    if (found) {
      const auto length = static_cast<size_t>(found - start);
      line = {start, length};
      begin_ += length + 1;
      return true;
    }
    if (ended_) {
      // Input that ends with a terminator gives no extra empty line. For "ab\ncd", the second call
      // finds no terminator in "cd", reaches the end and hands out "cd".
      if (available == 0) return false;
      line = {start, available};
      begin_ = end_;
      return true;
    }
    searched = available;
    Fill();
  }
}

// Moves the bytes not yet handed out to the front, grows the buffer when they fill it, and reads
// once more.
void LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // There must be room left here: a read of 0 bytes would return 0 and pass for the end of the
  // input.
  if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
  const size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) {
    ended_ = true;
    source_.Release();
  }
  end_ += got;
}

}  // namespace ombrelis
