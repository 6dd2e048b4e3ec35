#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace ombrelis {

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() { Clear(); }

void Progress::Show(const std::string& text) {
  if (!enabled_) return;
  // Back to the start of the line, the new text, then the rest of the old line erased.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace ombrelis
