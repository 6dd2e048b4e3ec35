#pragma once
// The sorted runs of a sort larger than its memory, each in a file of its own, in a folder made for
// the sort inside each temporary directory (they take turns). Every file and folder is removed when
// the runs are released, and by a stop signal too.

#include <memory>
#include <string>
#include <vector>

#include "filesort/CompressedRuns.h"
#include "filesort/LineStreams.h"
#include "system/RemovalOnSignal.h"

namespace ombrelis {

// The temporary directories to use when none is asked for: TMPDIR, then /tmp.
std::vector<std::string> DefaultTemporaryDirectories();

class TemporaryRuns {
 public:
  // compressProgram: the program that keeps the runs compressed (CompressedRuns.h), or empty.
  TemporaryRuns(std::vector<std::string> directories, std::string compressProgram);
  ~TemporaryRuns();
  TemporaryRuns(const TemporaryRuns&) = delete;
  TemporaryRuns& operator=(const TemporaryRuns&) = delete;

  // A new run's number, perhaps one removed before; its file is created empty. Raises FileWriteError.
  size_t Create();
  const std::string& Path(size_t run) const { return paths_[run]; }
  const std::string& CompressProgram() const { return compressProgram_; }
  // The run's lines, as written.
  std::unique_ptr<LineSource> Reader(size_t run) const;
  // The run's file as the messages name it.
  std::string Described(size_t run) const;
  void Remove(size_t run);

 private:
  struct Folder {
    std::string path;
    std::unique_ptr<RemovalOnSignal> removal;
  };
  Folder& FolderFor(size_t run);

  std::vector<std::string> directories_;
  std::string compressProgram_;
  std::vector<Folder> folders_;  // made when first needed, one per directory
  std::vector<std::string> paths_;
  // Removed runs, whose numbers are given again: a sort of many small runs keeps few numbers, and
  // few names for a stop signal to remove.
  std::vector<size_t> removed_;
};

// A run's file opened for writing, written whole or reported with its name; closed by Close, or at
// the end when an error left it open.
class RunOutput {
 public:
  RunOutput(TemporaryRuns& runs, size_t run);
  ~RunOutput();
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;
  ByteSink& Sink() { return compressor_ ? static_cast<ByteSink&>(*compressor_) : *sink_; }
  void Close();

 private:
  [[noreturn]] void Fail(int error) const;

  std::string description_;
  int fd_ = -1;
  std::unique_ptr<DescriptorSink> sink_;
  std::unique_ptr<CompressorSink> compressor_;
};

}  // namespace ombrelis
