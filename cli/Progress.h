#pragma once
// A progress line on standard error while a long measurement runs, only when standard error is a
// terminal; scripts and files get nothing extra. The line names the phase, the share of the work
// done and the time left as the pace so far predicts it, and is redrawn in place.

#include <chrono>
#include <cstdint>
#include <string>

namespace ombrelis {

// "essai 3/10 · 20 % · reste ≈ 4 s": the line for a phase when done (from 0 to 1) of the work took
// elapsed seconds; without the time left before any work is done.
std::string ProgressLine(const std::string& phase, double done, double elapsed);

// "échauffement 1/2" or "essai 3/10": the phase of trial k (from 0) of a measurement that runs
// warmup trials, then runs counted ones.
std::string TrialPhase(int32_t k, int32_t warmup, int32_t runs);

// A duration for people, rounded to the second: "4 s", "2 min 05 s", "1 h 02 min".
std::string RemainingText(double seconds);

class Progress {
 public:
  // The work starts now.
  Progress();
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(const std::string& phase, double done);
  // Removes the line, before something else is printed.
  void Clear();

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace ombrelis
