/*
 * Lowers only the soft file-size limit, which the destructor can raise again without privileges,
 * and ignores SIGXFSZ first so that no write kills the process.
 */
#include "testsupport/FileSizeLimit.h"

namespace ombrelis {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previousAction_);
  getrlimit(RLIMIT_FSIZE, &previousLimit_);
  rlimit small = previousLimit_;
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previousLimit_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

}  // namespace ombrelis
