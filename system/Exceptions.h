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
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
