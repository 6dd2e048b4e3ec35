#pragma once
// Temporary files must not outlive a process that is asked to stop (SIGHUP, SIGINT, SIGPIPE, SIGTERM).
// While a RemovalOnSignal lives, such a signal first removes its path, then ends the process by the
// same signal, as if nothing had caught it. Signals that the process ignored from its start (nohup)
// stay ignored. The registrations are few and fixed in number, since the handler may not allocate.

#include <cstdint>
#include <string>

namespace ombrelis {

class RemovalOnSignal {
 public:
  enum class Kind {
    File,
    // A directory holding files named by their numbers from 0 on (see NumberedFiles).
    DirectoryOfNumberedFiles,
  };

  // Raises Exception when the path is too long or every registration is taken.
  RemovalOnSignal(const std::string& path, Kind kind);
  // Forgets the path; removing it on a normal end is the owner's work.
  ~RemovalOnSignal();
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

  // For a directory: files 0 to count - 1 may exist and are removed before the directory.
  void NumberedFiles(uint64_t count);

 private:
  int slot_;
};

}  // namespace ombrelis
