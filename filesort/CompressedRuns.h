#pragma once
// Runs kept compressed by a program of the user's choosing, as GNU sort's --compress-program has it:
// the program compresses its standard input to its standard output, and with -d undoes it. It is
// started directly, with no shell between, for each run written and each run read.

#include <sys/types.h>

#include <string>

#include "filesort/LineStreams.h"

namespace ombrelis {

// Bytes written to the program, whose output goes to the run's file. Raises FileWriteError.
class CompressorSink : public ByteSink {
 public:
  // fd: the run's file, open for writing; the program gets its own copy of it.
  CompressorSink(const std::string& program, int fd, std::string description);
  ~CompressorSink() override;
  CompressorSink(const CompressorSink&) = delete;
  CompressorSink& operator=(const CompressorSink&) = delete;

  void Write(const char* data, size_t size) override;
  std::string Description() const override { return description_; }
  // Ends the program's input and waits for it; a program that failed is reported.
  void Finish();

 private:
  std::string program_;
  std::string description_;
  int input_ = -1;  // the program's standard input
  pid_t child_ = -1;
};

// A run's bytes as the program gives them back from its file. Raises InputError.
class DecompressorSource : public LineSource {
 public:
  DecompressorSource(std::string program, std::string path) : program_(std::move(program)), path_(std::move(path)) {}
  ~DecompressorSource() override { Release(); }
  DecompressorSource(const DecompressorSource&) = delete;
  DecompressorSource& operator=(const DecompressorSource&) = delete;

  size_t Read(char* buffer, size_t size) override;
  std::string Name() const override { return path_; }
  void Release() override;

 private:
  void Start();

  std::string program_;
  std::string path_;
  int output_ = -1;  // the program's standard output
  pid_t child_ = -1;
  bool ended_ = false;
};

}  // namespace ombrelis
