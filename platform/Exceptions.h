#pragma once
// The runtime's exception family: every failure the programs report is one of these, carrying the
// French message that the error box or the command-line tool shows as it is.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Mémoire insuffisante") {}
};

class EStringListError : public Exception {
 public:
  explicit EStringListError(int index);
};

class EOutOfResources : public Exception {
 public:
  EOutOfResources() : Exception("Impossible d'insérer une ligne") {}
};
