#pragma once
// The runtime's exception family: every failure the programs report is one of these, carrying the
// French message that the error box or the command-line tool shows as it is.

#include <stdexcept>
#include <string>

namespace ombrelis {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A mistake in what the user asked for (an option, a value, a file name to write), as opposed to a
// failure while doing it.
// A command line the program refuses: reported on one line, with exit status 2 unless the refusal
// has a status of its own.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message, int status = 2)
      : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Mémoire insuffisante") {}
};

class EOutOfResources : public Exception {
 public:
  EOutOfResources() : Exception("Impossible d'insérer une ligne") {}
};

}  // namespace ombrelis
