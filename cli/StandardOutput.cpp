#include "cli/StandardOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "data/LineOutput.h"
#include "system/SystemErrors.h"

namespace ombrelis {

StandardOutput::StandardOutput() : replaced_(std::cout.rdbuf(this)) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

StandardOutput::~StandardOutput() {
  Drain();
  std::cout.rdbuf(replaced_);
}

void StandardOutput::Finish() {
  std::cout.flush();
  Drain();
  if (error_ != 0) throw OutputError("erreur d'écriture sur la sortie standard : " + SystemErrorText(error_));
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  Drain();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StandardOutput::sync() {
  Drain();
  return 0;
}

// Once a write has failed, the rest is dropped: the command reports the loss at its end.
void StandardOutput::Drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    const ssize_t written = write(STDOUT_FILENO, next, static_cast<size_t>(pptr() - next));
    if (written >= 0)
      next += written;
    else if (errno != EINTR)
      error_ = errno;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
}

void GuardClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lower ones are all open by now, so the new descriptor takes fd's number; opened the
      // wrong way round, it refuses any use.
      open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
  }
}

}  // namespace ombrelis
