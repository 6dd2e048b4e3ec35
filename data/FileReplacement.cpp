#include "data/FileReplacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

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

bool IsSymbolicLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool MayWrite(const std::string& path, int mode) {
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// What opening the target for writing would refuse, found without opening it: 0, or the error.
int WriteRefusal(const std::string& target) {
  if (target.empty()) return ENOENT;
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    return MayWrite(target, W_OK) ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  // A dangling link: the file it names is created where it leads, which the open will find out.
  if (IsSymbolicLink(target)) return 0;
  return MayWrite(FolderOf(target), W_OK | X_OK) ? 0 : errno;
}

// Whether a new file renamed over the target, given the old one's owner, group and mode, would be the
// same file to everyone: a regular file named directly, that no other link or name shares, whose
// attributes (ACLs among them) and set-id bits a new file would not have, in a folder the user may
// change, without the sticky bit that keeps other users' names from being replaced.
bool RenameKeepsTheFile(const std::string& target, int fd, const struct stat& file) {
  if (!S_ISREG(file.st_mode) || file.st_nlink != 1 || (file.st_mode & (S_ISUID | S_ISGID)) != 0) return false;
  struct stat named {};
  if (lstat(target.c_str(), &named) != 0 || named.st_dev != file.st_dev || named.st_ino != file.st_ino)
    return false;
  if (flistxattr(fd, nullptr, 0) > 0) return false;
  const std::string folder = FolderOf(target);
  struct stat folderStatus {};
  return stat(folder.c_str(), &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) == 0 &&
         MayWrite(folder, W_OK | X_OK);
}

// A new, empty file beside target, readable and writable as a fresh file would be (the umask
// applies), or with the owner, group and mode of the file it will replace; -1 with errno set when
// that cannot be, EPERM when the new file cannot have them.
int CreateBeside(const std::string& target, const struct stat* replaced, std::string& created) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".";
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    created = stem + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    if (fd < 0) continue;
    // The owner first: a change of owner clears the set-id bits that the mode may then set.
    if (!replaced ||
        (fchown(fd, replaced->st_uid, replaced->st_gid) == 0 && fchmod(fd, replaced->st_mode & 07777) == 0))
      return fd;
    close(fd);
    unlink(created.c_str());
    error = EPERM;
  }
  created.clear();
  errno = error;
  return -1;
}

// The failures of a temporary file that writing in place avoids: a name with no room for the
// temporary one's longer name, a folder where the user may not create it (sticky, read-only to
// them), owners or groups the user may not give it.
bool InPlaceAvoids(int error) { return error == ENAMETOOLONG || error == EACCES || error == EPERM; }

}  // namespace

FileReplacement::FileReplacement(std::string target) : target_(std::move(target)) {
  if (const int error = WriteRefusal(target_)) ThrowWriteError(error);
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  removal_.reset();
}

// Opening the file without creating or truncating it proves that the user may write it, as writing
// in place would; only then is it known which way it is written.
void FileReplacement::Open() {
  opened_ = true;
  const int existing = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (existing < 0 && errno != ENOENT) ThrowWriteError(errno);
  if (existing < 0) {
    if (IsSymbolicLink(target_) || !CreateTemporary(nullptr)) OpenInPlace(-1);
    return;
  }
  struct stat status {};
  if (fstat(existing, &status) == 0 && RenameKeepsTheFile(target_, existing, status)) {
    try {
      replacesFile_ = CreateTemporary(&status);
    } catch (...) {
      close(existing);
      throw;
    }
  }
  if (replacesFile_) {
    close(existing);
    return;
  }
  OpenInPlace(existing);
}

// The file itself, created where it is missing (through a dangling link too), a regular one emptied.
void FileReplacement::OpenInPlace(int existing) {
  fd_ = existing >= 0 ? existing : open(target_.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowWriteError(errno);
  struct stat status {};
  if (fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && ftruncate(fd_, 0) != 0) ThrowWriteError(errno);
}

bool FileReplacement::CreateTemporary(const struct stat* replaced) {
  fd_ = CreateBeside(target_, replaced, temporary_);
  if (fd_ < 0 && InPlaceAvoids(errno)) return false;
  if (fd_ < 0) ThrowWriteError(errno);
  try {
    removal_ = std::make_unique<RemovalOnSignal>(temporary_, RemovalOnSignal::Kind::File);
  } catch (...) {
    Discard();
    throw;
  }
  return true;
}

int FileReplacement::Descriptor() {
  if (!opened_) Open();
  return fd_;
}

void FileReplacement::Write(std::string_view bytes) {
  const int fd = Descriptor();
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowWriteError(errno);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void FileReplacement::Commit() {
  const int fd = Descriptor();
  fd_ = -1;
  if (temporary_.empty()) {
    if (close(fd) != 0) ThrowWriteError(errno);
    return;
  }
  // Without the flush, a crash soon after the rename could leave the target's name on an empty file,
  // the old contents lost as well as the new. A new file puts nothing that existed at risk: it is left
  // to the system's write-back, and nobody waits for the disk.
  if (replacesFile_ && fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    ThrowWriteError(error);
  }
  if (close(fd) != 0) ThrowWriteError(errno);
  // The target was missing when the output began; a file someone made there since is replaced as any
  // existing one, so the name is taken only while it is still free.
  if (!replacesFile_ && !TookFreeName()) {
    replacesFile_ = true;
    FlushTemporary();
  }
  if (replacesFile_ && rename(temporary_.c_str(), target_.c_str()) != 0) ThrowWriteError(errno);
  temporary_.clear();
  removal_.reset();
  if (replacesFile_) FlushFolder();
}

// Renames the new file to the target unless a file has that name; false when one has, or when the
// file system cannot tell at the rename.
bool FileReplacement::TookFreeName() const {
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return true;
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
  const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

void FileReplacement::ThrowWriteError(int error) const {
  throw FileWriteError("impossible d'écrire " + Quoted(target_) + " : " + SystemErrorText(error));
}

}  // namespace ombrelis
