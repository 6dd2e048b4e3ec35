#pragma once
// Writes strings, each followed by the terminator, in large writes.

#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace ombrelis {

class OutputError : public Exception {
 public:
  using Exception::Exception;
};

void WriteStrings(const TStringList& list, char terminator, int fd);

}  // namespace ombrelis
