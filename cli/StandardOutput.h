#pragma once
// Standard output for the tool's texts (help, reports, CSV). It is written straight to the file
// descriptor, and the first failed write is kept with its cause, so that a command whose output was
// lost (a full disk, a closed descriptor) says so at its end instead of exiting as if all went well.

#include <streambuf>

namespace ombrelis {

class StandardOutput : public std::streambuf {
 public:
  // Takes the place of std::cout's buffer for its lifetime.
  StandardOutput();
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes what is pending, then raises OutputError if any of the output could not be written.
  void Finish();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void Drain();

  char buffer_[1 << 13];
  int error_ = 0;  // the errno of the first failed write
  std::streambuf* replaced_;
};

// A standard descriptor that is closed gets a stand-in that fails every read or write, so that files
// the tool opens later never take its number and receive what was meant for it.
void GuardClosedStandardDescriptors();

}  // namespace ombrelis
