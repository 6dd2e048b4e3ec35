#include "data/FileReplacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "strings/SysUtils.h"
#include "system/SystemErrors.h"

namespace ombrelis {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a rename must replace: through symbolic links, to the file they name.
std::string ResolvedDestination(const std::string& target) {
  char resolved[PATH_MAX];
  if (realpath(target.c_str(), resolved)) return resolved;
  return target;
}

// Only root may give a file away: anyone else's new file stays their own, which is all it can be.
bool KeepOwnership(int fd, const struct stat& replaced) {
  return fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
}

// A new, empty file beside destination, readable and writable as a fresh file would be (the umask
// applies), or with the mode of the file it will replace.
int CreateBeside(const std::string& destination, const struct stat* replaced, std::string& created) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(destination) + "/." + NameOf(destination) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = stem + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (replaced) {
        fchmod(fd, replaced->st_mode & 07777);
        KeepOwnership(fd, *replaced);
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// /dev/stdout and the like name a descriptor the caller already has: what it leads to is written
// directly, never replaced behind the caller's back.
bool NamesAnOpenDescriptor(const std::string& target) {
  return target.starts_with("/dev/") || target.starts_with("/proc/");
}

}  // namespace

FileReplacement::FileReplacement(const std::string& target)
    : target_(target), destination_(ResolvedDestination(target)) {
  struct stat existing {};
  const bool exists = stat(destination_.c_str(), &existing) == 0;
  if (exists && (!S_ISREG(existing.st_mode) || NamesAnOpenDescriptor(target_))) {
    fd_ = open(destination_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) ThrowWriteError(errno);
    return;
  }
  replacesFile_ = exists;
  fd_ = CreateBeside(destination_, exists ? &existing : nullptr, temporary_);
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    ThrowWriteError(error);
  }
  try {
    removal_ = std::make_unique<RemovalOnSignal>(temporary_, RemovalOnSignal::Kind::File);
  } catch (...) {
    Discard();
    throw;
  }
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  removal_.reset();
}

void FileReplacement::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowWriteError(errno);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void FileReplacement::Commit() {
  if (temporary_.empty()) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowWriteError(errno);
    return;
  }
  // Without the flush, a crash soon after the rename could leave the target's name on an empty file,
  // the old contents lost as well as the new. A new file puts nothing that existed at risk: it is left
  // to the system's write-back, and nobody waits for the disk.
  if (replacesFile_ && fsync(fd_) != 0) ThrowWriteError(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) ThrowWriteError(errno);
  // The target was missing when the output began; a file someone made there since is replaced as any
  // existing one, so the name is taken only while it is still free.
  if (!replacesFile_ && !TookFreeName()) {
    replacesFile_ = true;
    FlushTemporary();
  }
  if (replacesFile_ && rename(temporary_.c_str(), destination_.c_str()) != 0) ThrowWriteError(errno);
  temporary_.clear();
  removal_.reset();
  if (replacesFile_) FlushFolder();
}

// Renames the new file to the destination unless a file has that name; false when one has, or when
// the file system cannot tell at the rename.
bool FileReplacement::TookFreeName() const {
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) ThrowWriteError(errno);
  return false;
}

// The new file's contents to the disk, through a descriptor of its own: the one written is closed.
void FileReplacement::FlushTemporary() const {
  const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowWriteError(errno);
  const int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  if (error != 0) ThrowWriteError(error);
}

// The rename itself lasts once the folder is on the disk too; not every file system allows it.
void FileReplacement::FlushFolder() const {
  const int folder = open(FolderOf(destination_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

void FileReplacement::ThrowWriteError(int error) const {
  throw FileWriteError("impossible d'écrire " + Quoted(target_) + " : " + SystemErrorText(error));
}

}  // namespace ombrelis
