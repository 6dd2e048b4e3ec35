#pragma once
// The sort command's input: every file read whole (or, for a measurement, up to the strings it needs),
// in order, each string ending at the terminator, which is removed. A last string without a
// terminator counts; every other byte belongs to the string. Large regular files read whole are read
// by several threads at once, each making the strings of its own part.

#include <cstddef>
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

constexpr size_t kEveryString = SIZE_MAX;

// How far a reading goes: with at most threads at work at once, the caller's included (0 for as many
// as the processors the process may use), and until the list holds mostStrings strings, the input then
// read no further than the read that completes them.
struct ReadLimits {
  unsigned threads = 0;
  size_t mostStrings = kEveryString;
};

// Appends the strings of every file ("-" is standard input) to input, file after file, within limits.
void ReadStrings(const std::vector<std::string>& files, char terminator, InputStrings& input,
                 ReadLimits limits = {});

}  // namespace ombrelis
