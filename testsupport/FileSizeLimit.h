#pragma once
// A file-size limit stands for a full disk: while one of these lives, a write past `bytes` fails
// with EFBIG instead of raising SIGXFSZ, and the process's limit and signal action come back after.

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace ombrelis {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct sigaction previousAction_ {};
  rlimit previousLimit_{};
};

}  // namespace ombrelis
