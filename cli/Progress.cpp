#include "cli/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ombrelis {

namespace {

std::string TwoDigits(long value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02ld", value);
  return text;
}

}  // namespace

std::string TrialPhase(int32_t k, int32_t warmup, int32_t runs) {
  if (k < warmup) return "échauffement " + std::to_string(k + 1) + "/" + std::to_string(warmup);
  return "essai " + std::to_string(k - warmup + 1) + "/" + std::to_string(runs);
}

std::string RemainingText(double seconds) {
  const long whole = std::lround(std::max(seconds, 0.0));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) return std::to_string(whole / 60) + " min " + TwoDigits(whole % 60) + " s";
  return std::to_string(whole / 3600) + " h " + TwoDigits(whole / 60 % 60) + " min";
}

std::string ProgressLine(const std::string& phase, double done, double elapsed) {
  const double share = std::clamp(done, 0.0, 1.0);
  std::string line = phase + " · " + std::to_string(static_cast<int>(std::floor(share * 100))) + " %";
  if (share > 0) line += " · reste ≈ " + RemainingText(elapsed * (1 - share) / share);
  return line;
}

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { Clear(); }

void Progress::Show(const std::string& phase, double done) {
  if (!enabled_) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  // Back to the start of the line, the new text, then the rest of the old line erased.
  std::fprintf(stderr, "\r%s\033[K", ProgressLine(phase, done, elapsed.count()).c_str());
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
