#pragma once
// Writes strings, each followed by the terminator, in large writes.

#include "Exceptions.h"
#include "StringList.h"

class OutputError : public Exception {
 public:
  using Exception::Exception;
};

void WriteStrings(const TStringList& list, char terminator, int fd);
