#pragma once
// The sort command's input: every file read whole, in order, each string ending at the terminator,
// which is removed. A last string without a terminator counts; every other byte belongs to the string.
// Large regular files are read by several threads at once, each making the strings of its own part.

#include <cstdint>
#include <string>
#include <vector>

#include "strings/StringList.h"
#include "system/Exceptions.h"

namespace ombrelis {

// A file that cannot be opened or read; the message names it.
class InputError : public Exception {
 public:
  using Exception::Exception;
};

struct InputStrings {
  TStringList list;
  int32_t longest = 0;  // the greatest string length, which bounds how deep a sort by characters goes
  bool hasNul = false;  // whether a NUL may be inside a string (never with NUL as the terminator)
};

// Raises the InputError for a file ("-" is standard input) that could not be read, with the
// system's reason for error.
[[noreturn]] void ThrowReadError(const std::string& file, int error);

// Appends the strings of every file ("-" is standard input) to input, file after file, with at most
// threads at work at once, the caller's included; 0 for as many as the processors the process may use.
void ReadStrings(const std::vector<std::string>& files, char terminator, InputStrings& input,
                 unsigned threads = 0);

}  // namespace ombrelis
