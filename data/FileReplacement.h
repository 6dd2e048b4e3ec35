#pragma once
// A file's new contents, written so that the file stays what it is. Nothing is opened, created or
// truncated before the first write (or Commit, for empty contents): the caller may still be reading
// the old contents. The file is then written in one of two ways:
// - A plain file (a regular file with one link and no extended attributes or ACLs, without set-id
//   bits, named without a symbolic link, in a folder the user may write that is not sticky), or a
//   new file, is written beside it under a temporary name that is renamed over it at Commit, with the
//   old file's owner, group and mode: readers see the old contents or the new ones, never a part, and
//   a failure or a stop signal leaves the old file as it was and removes the temporary one. When the
//   rename replaces a file, the new contents are flushed to the disk first, so that a crash cannot
//   lose both; a new file is left to the system's write-back.
// - Anything else (another hard link, a symbolic link or what it names, a name under /proc/self/fd or
//   /dev/stdout, a device, a FIFO, a file a rename would give another owner, mode or attributes, a name
//   too long for the temporary one) is the file itself, opened for writing and truncated at the first
//   write: what a rename would replace stays, links and attributes included, and a failure part way
//   leaves what was written.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "system/Exceptions.h"
#include "system/RemovalOnSignal.h"

namespace ombrelis {

// A file that cannot be written; the message names it.
class FileWriteError : public Exception {
 public:
  using Exception::Exception;
};

class FileReplacement {
 public:
  // Touches nothing, but raises FileWriteError at once when the target cannot be written: the user
  // may not write the file or create it, a folder is missing, the links loop, it is a folder.
  explicit FileReplacement(std::string target);
  // Without Commit, a temporary file is removed; a file written in place keeps what was written.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new contents go; the first call opens it.
  int Descriptor();

  // Writes all the bytes; raises FileWriteError.
  void Write(std::string_view bytes);
  // Ends the new contents: renames them into the target's place, flushed to the disk first when they
  // replace a file, or closes the file written in place; raises FileWriteError.
  void Commit();

  const std::string& Target() const { return target_; }
  // Whether Commit flushes the new contents to the disk, as far as is known once the file is opened
  // (a target that appears before Commit is flushed too).
  bool FlushedAtCommit() const { return replacesFile_; }

 private:
  void Open();
  void OpenInPlace(int existing);
  bool CreateTemporary(const struct stat* replaced);
  [[noreturn]] void ThrowWriteError(int error) const;
  void Discard();
  bool TookFreeName() const;
  void FlushTemporary() const;
  void FlushFolder() const;

  std::string target_;
  std::string temporary_;  // empty when the target is written in place
  std::unique_ptr<RemovalOnSignal> removal_;
  int fd_ = -1;
  bool opened_ = false;
  bool replacesFile_ = false;  // the rename puts the new contents over an existing file's
};

}  // namespace ombrelis
