#pragma once
// The two ends of a sort of lines, and lines read in bounded memory: where bytes come from (a file,
// standard input, bytes in memory), where they go, and a reader that hands out one line at a time
// from a buffer of a chosen size, however the reads happen to cut the lines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelis {

class FileReplacement;

// A regular file, whatever names lead to it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class LineSource {
 public:
  virtual ~LineSource() = default;
  // Up to size bytes into buffer; 0 at the end. Raises InputError, naming the source.
  virtual size_t Read(char* buffer, size_t size) = 0;
  // The name for messages about the lines: the file's name, "-" for standard input.
  virtual std::string Name() const = 0;
  // A regular file that can be read whole in one go, or nothing.
  virtual std::optional<std::string> RegularFilePath() const { return std::nullopt; }
  // Gives its resources back once its lines are read, so that a merge of many inputs keeps few open.
  virtual void Release() {}
  // The regular file it reads, or nothing.
  virtual std::optional<FileIdentity> Identity() const { return std::nullopt; }
};

// A file by its name, "-" standing for standard input. It is opened at its first read.
class FileSource : public LineSource {
 public:
  explicit FileSource(std::string path) : path_(std::move(path)) {}
  ~FileSource() override { Release(); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  size_t Read(char* buffer, size_t size) override;
  std::string Name() const override { return path_; }
  std::optional<std::string> RegularFilePath() const override;
  void Release() override;
  std::optional<FileIdentity> Identity() const override;

 private:
  void Open();

  std::string path_;
  int fd_ = -1;
};

class BytesSource : public LineSource {
 public:
  BytesSource(std::string_view bytes, std::string name) : bytes_(bytes), name_(std::move(name)) {}
  size_t Read(char* buffer, size_t size) override;
  std::string Name() const override { return name_; }

 private:
  std::string_view bytes_;
  std::string name_;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Raises FileWriteError, naming the destination.
  virtual void Write(const char* data, size_t size) = 0;
  // A descriptor that may be written directly instead, or -1, and how messages name it. Asking may
  // open the destination.
  virtual int Descriptor() { return -1; }
  virtual std::string Description() const { return {}; }
  // Whether the bytes are flushed to the disk once written: their write-back may as well start as
  // they are written. Known once the descriptor is asked for.
  virtual bool FlushedAtEnd() const { return false; }
  // The regular file that the bytes go to, or nothing.
  virtual std::optional<FileIdentity> Identity() const { return std::nullopt; }
};

class DescriptorSink : public ByteSink {
 public:
  // description names the destination in messages: "la sortie standard", "« out.txt »".
  DescriptorSink(int fd, std::string description) : fd_(fd), description_(std::move(description)) {}
  void Write(const char* data, size_t size) override;
  int Descriptor() override { return fd_; }
  std::string Description() const override { return description_; }
  std::optional<FileIdentity> Identity() const override;

 private:
  int fd_;
  std::string description_;
};

// A file's new contents (see FileReplacement), which is opened at the first write, or when its
// descriptor is asked for: until then, the file is only read.
class ReplacementSink : public ByteSink {
 public:
  explicit ReplacementSink(FileReplacement& replacement);
  void Write(const char* data, size_t size) override;
  int Descriptor() override;
  std::string Description() const override;
  bool FlushedAtEnd() const override;
  // The file the target names before it is written.
  std::optional<FileIdentity> Identity() const override;

 private:
  FileReplacement& replacement_;
  std::optional<DescriptorSink> opened_;
};

class StringSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { bytes_.append(data, size); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Lines out, each followed by the terminator, gathered into large writes. With writes in the
// background, a thread of the writer's own makes each write while the next lines fill another
// buffer (the two share bufferBytes): the system's copy of the bytes, and the fresh pages of the
// file's cache it takes, then stop holding up whatever makes the lines. A write that fails is
// reported by the Put or Flush after it.
class LineWriter {
 public:
  LineWriter(ByteSink& sink, char terminator, size_t bufferBytes, bool inBackground = false);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void Put(std::string_view line);
  // Writes every line put so far, and waits for the writes.
  void Flush();

 private:
  class BackgroundWrites;
  // Writes the buffer's lines, or hands them to the background thread.
  void Hand();

  ByteSink& sink_;
  const char terminator_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  std::unique_ptr<BackgroundWrites> background_;
};

// Lines in, without their terminators. A last line without a terminator counts; a line longer than
// the buffer makes it grow.
class LineReader {
 public:
  LineReader(LineSource& source, char terminator, size_t bufferBytes);
  // The next line, valid until the next call; false at the end, when the source is released.
  bool Next(std::string_view& line);

 private:
  void Fill();

  LineSource& source_;
  const char terminator_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the first byte not yet handed out
  size_t end_ = 0;    // the end of the bytes read
  bool ended_ = false;
};

}  // namespace ombrelis
