#pragma once
// Strict reading of GNU-style options: "--name value", "--name=value", a long name shortened to any
// prefix that names one option alone, one-letter options bundled ("-ru") with a value that follows
// ("-o FILE", "-oFILE", "-ruoFILE"), "--" ending the options and "-" standing for standard input.
// Options and operands may be mixed. Anything unexpected raises a UsageError, which the program
// reports on one line with exit status 2.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

namespace ombrelis {

struct OptionSpec {
  std::string_view name;  // the long name, without its two dashes
  char letter = 0;        // the one-letter form, 0 when there is none
  bool takesValue = false;
  std::function<void(std::string_view value)> apply;  // for a flag, value is empty
  // A long option whose value may be left out, and then only given as "--name=value"; apply sees an
  // empty value when it is left out. The one-letter form takes none.
  bool valueOptional = false;
};

// Applies the options in the order given and returns the operands, in order.
std::vector<std::string> ParseOptions(std::span<char* const> arguments, const std::vector<OptionSpec>& specs);

// A decimal integer with an optional sign, within the signed 32-bit range; nothing else is accepted.
int32_t ParseInt32(std::string_view option, std::string_view text);

// A comma-separated list of names, none empty.
std::vector<std::string> SplitNames(std::string_view option, std::string_view text);

}  // namespace ombrelis
