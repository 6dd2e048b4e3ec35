#pragma once
// Writes strings, each followed by the terminator, in large writes.

#include <string_view>

#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace ombrelis {

class OutputError : public Exception {
 public:
  using Exception::Exception;
};

// destination names fd in the message of a failed write.
void WriteStrings(const TStringList& list, char terminator, int fd,
                  std::string_view destination = "la sortie standard");

}  // namespace ombrelis
