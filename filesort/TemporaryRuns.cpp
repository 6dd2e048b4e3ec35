/*
 * Keeps each sorted run in a numbered file, spread over one folder per temporary directory, each
 * folder made at the first run that falls to it. Create reserves a number and leaves an empty
 * file; a RunOutput then opens that file, takes the lines through its sink and must be closed
 * before Reader gives them back. Remove frees the number for a later Create. An empty path marks
 * both a removed run and a folder not yet made.
 */
#include "filesort/TemporaryRuns.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "data/FileReplacement.h"
#include "strings/SysUtils.h"
#include "system/SystemErrors.h"

namespace ombrelis {

std::vector<std::string> DefaultTemporaryDirectories() {
  const char* tmpdir = std::getenv("TMPDIR");
  return {tmpdir && *tmpdir ? tmpdir : "/tmp"};
}

TemporaryRuns::TemporaryRuns(std::vector<std::string> directories, std::string compressProgram)
    : directories_(directories.empty() ? DefaultTemporaryDirectories() : std::move(directories)),
      compressProgram_(std::move(compressProgram)),
      folders_(directories_.size()) {}

std::unique_ptr<LineSource> TemporaryRuns::Reader(size_t run) const {
  if (compressProgram_.empty()) return std::make_unique<FileSource>(paths_[run]);
  return std::make_unique<DecompressorSource>(compressProgram_, paths_[run]);
}

TemporaryRuns::~TemporaryRuns() {
  // The files go first, since rmdir only takes an empty folder; the signal removals are members,
  // so they last until both are done.
  for (size_t run = 0; run < paths_.size(); ++run) Remove(run);
  for (const Folder& folder : folders_) {
    if (!folder.path.empty()) rmdir(folder.path.c_str());
  }
}

TemporaryRuns::Folder& TemporaryRuns::FolderFor(size_t run) {
  // With 3 directories, run 7 goes to folder 1 (7 % 3) as file 2 (7 / 3).
  const size_t k = run % directories_.size();
  Folder& folder = folders_[k];
  if (!folder.path.empty()) return folder;
  std::string pattern = directories_[k] + "/ombrelis-sort-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    throw FileWriteError("impossible de créer un fichier temporaire dans " + Quoted(directories_[k]) + " : " +
                         SystemErrorText(errno));
  }
  folder.removal =
      std::make_unique<RemovalOnSignal>(pattern, RemovalOnSignal::Kind::DirectoryOfNumberedFiles);
  folder.path = pattern;
  return folder;
}

size_t TemporaryRuns::Create() {
  const bool reused = !removed_.empty();
  const size_t run = reused ? removed_.back() : paths_.size();
  Folder& folder = FolderFor(run);
  // Numbered within the folder from 0, so that a signal handler can find every file by its number.
  const size_t number = run / directories_.size();
  // Announced before the file exists, so that a signal in between misses nothing; a reused number
  // is already counted.
  if (!reused) folder.removal->NumberedFiles(number + 1);
  const std::string path = folder.path + "/" + std::to_string(number);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw FileWriteError("impossible de créer le fichier temporaire " + Quoted(path) + " : " +
                         SystemErrorText(errno));
  }
  close(fd);
  if (reused) {
    // Taken off the list only once the file is made: a failed open leaves the number free.
    removed_.pop_back();
    paths_[run] = path;
  } else {
    paths_.push_back(path);
  }
  return run;
}

std::string TemporaryRuns::Described(size_t run) const {
  return "le fichier temporaire " + Quoted(paths_[run]);
}

void TemporaryRuns::Remove(size_t run) {
  // Keeps a number from entering the free list twice, as the destructor calls this for removed
  // runs too.
  if (paths_[run].empty()) return;
  unlink(paths_[run].c_str());
  paths_[run].clear();
  removed_.push_back(run);
}

RunOutput::RunOutput(TemporaryRuns& runs, size_t run) : description_(runs.Described(run)) {
  fd_ = open(runs.Path(run).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd_ < 0) Fail(errno);
  sink_ = std::make_unique<DescriptorSink>(fd_, description_);
  if (!runs.CompressProgram().empty())
    compressor_ = std::make_unique<CompressorSink>(runs.CompressProgram(), fd_, description_);
}

RunOutput::~RunOutput() {
  if (fd_ >= 0) close(fd_);
}

void RunOutput::Close() {
  if (compressor_) compressor_->Finish();
  const int fd = fd_;
  // Forgotten before close, so that the destructor does not close it again when Fail throws.
  fd_ = -1;
  if (close(fd) != 0) Fail(errno);
}

void RunOutput::Fail(int error) const {
  throw FileWriteError("erreur d'écriture sur " + description_ + " : " + SystemErrorText(error));
}

}  // namespace ombrelis
