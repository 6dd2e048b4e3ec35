#pragma once
// Writes strings, each followed by the terminator, in large writes. Several threads copy the strings
// into large buffers, one after the other in the list's order. Into a regular file written at its end
// (not appending), each thread writes the buffer it copied at that buffer's place in the file, found
// from the lengths before it; elsewhere the calling thread hands the buffers to the system in their
// order, so that the writes need never wait for the copies. A regular file's room for all of it is
// claimed before the first write.

#include <string_view>

#include "strings/StringList.h"
#include "system/Exceptions.h"

namespace ombrelis {

class OutputError : public Exception {
 public:
  using Exception::Exception;
};

// destination names fd in the message of a failed write, after which a file written at its places
// ends with the buffers before the one that failed, as writes in order would leave it. At most
// threads are at work at once, the caller's included; 0 for as many as the processors the process
// may use. A regular file written in order takes a few at most. flushed: the file is flushed to the
// disk once written, so that the chunks written at their places are sent on their way to it at once,
// and the flush waits only for the last.
void WriteStrings(const TStringList& list, char terminator, int fd,
                  std::string_view destination = "la sortie standard", unsigned threads = 0,
                  bool flushed = false);

}  // namespace ombrelis
