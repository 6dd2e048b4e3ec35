#pragma once
// A file's new contents are written beside it under a temporary name, and only then renamed over it:
// whoever reads the file sees the old contents or the new ones, never a part, and a failure at any
// step leaves the old file as it was and removes the temporary one (also when a signal ends the
// process). When the rename replaces an existing file, the new contents are flushed to the disk
// first, so that a crash cannot lose both; a new file is left to the system's write-back. A symbolic
// link keeps pointing to the file it names, which is replaced; a target that is not a regular file (a
// terminal, /dev/null, a pipe), or that names a descriptor (/dev/stdout), is written directly.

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
  // Creates the temporary file; raises FileWriteError when the target's folder does not allow it.
  explicit FileReplacement(const std::string& target);
  // Without Commit, the target stays as it was and the temporary file is removed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new contents go.
  int Descriptor() const { return fd_; }

  // Writes all the bytes; raises FileWriteError.
  void Write(std::string_view bytes);
  // Puts the new contents in the target's place, flushed to the disk first when they replace a file;
  // raises FileWriteError, the target then unchanged.
  void Commit();

 private:
  // The message for a failure of errno's kind while writing.
  [[noreturn]] void ThrowWriteError(int error) const;
  void Discard();
  bool TookFreeName() const;
  void FlushTemporary() const;
  void FlushFolder() const;

  std::string target_;       // as the user named it, for messages
  std::string destination_;  // the file that is replaced: the target, or what its links lead to
  std::string temporary_;    // empty when the target is written directly
  std::unique_ptr<RemovalOnSignal> removal_;
  int fd_ = -1;
  bool replacesFile_ = false;  // the rename puts the new contents over an existing file's
};

}  // namespace ombrelis
