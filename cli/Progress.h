#pragma once
// A progress line on standard error while a long measurement runs, only when standard error is a
// terminal; scripts and files get nothing extra.

#include <string>

namespace ombrelis {

class Progress {
 public:
  Progress();
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(const std::string& text);
  // Removes the line, before something else is printed.
  void Clear();

 private:
  bool enabled_;
  bool shown_ = false;
};

}  // namespace ombrelis
