#pragma once
// Strict reading of GNU-style options: "--name value", "--name=value", a long name shortened to any
// prefix that names one option alone, one-letter options bundled ("-ru") with a value that follows
// ("-o FILE", "-oFILE", "-ruoFILE"), "--" ending the options and "-" standing for standard input.
// Options and operands may be mixed. Anything unexpected raises a UsageError, which the program
// reports on one line with exit status 2. Each command's table of options is also the source of its
// help.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/Exceptions.h"

namespace ombrelis {

struct OptionSpec {
  std::string_view name;       // the long name, without its two dashes; empty when there is none
  char letter = 0;             // the one-letter form, 0 when there is none
  std::string_view valueName;  // the value as the help shows it ("N"); empty for a flag
  std::string help;            // what the help says of it; a line feed starts another line
  std::function<void(std::string_view value)> apply;  // for a flag, value is empty
  // A long option whose value may be left out, and then only given as "--name=value"; apply sees an
  // empty value when it is left out. The one-letter form takes none.
  bool valueOptional = false;
};

// Applies the options in the order given and returns the operands, in order.
std::vector<std::string> ParseOptions(std::span<char* const> arguments, const std::vector<OptionSpec>& specs);

// An operand that may be an option of an older syntax, read in its place among the options: given
// the operand and the argument after it (if any), returns how many of the two it took, 0 when the
// operand is an operand after all.
using OperandReader = std::function<int(std::string_view operand, std::optional<std::string_view> next)>;
std::vector<std::string> ParseOptions(std::span<char* const> arguments, const std::vector<OptionSpec>& specs,
                                      const OperandReader& readOperand);

// Refuses operands, for commands that take none.
void RefuseOperands(const std::vector<std::string>& operands);

// A decimal integer with an optional sign, within the signed 32-bit range; nothing else is accepted.
int32_t ParseInt32(std::string_view option, std::string_view text);

// A comma-separated list of names, none empty.
std::vector<std::string> SplitNames(std::string_view option, std::string_view text);

// One entry of a help section: a name, and its text in a column of its own.
struct HelpEntry {
  std::string name;
  std::string text;  // wrapped to the help's width; a line feed starts another line
};

// A section of a help: its heading, then its entries, their texts wrapped within 80 columns.
std::string HelpSection(std::string_view heading, const std::vector<HelpEntry>& entries);

// Text wrapped within 80 columns on lines that start at column indent; the first line continues a
// line already at that column.
std::string Wrapped(std::string_view text, size_t indent);

// A command's help: the text before the options, the section of the options, then further sections,
// a blank line before each.
std::string HelpText(std::string_view head, const std::vector<OptionSpec>& specs,
                     const std::vector<std::string>& sections);

// Options of the common kinds.
OptionSpec IntegerOption(std::string_view name, std::string_view valueName, std::string help, int32_t& value);
OptionSpec SeedOption(std::string help, std::optional<int32_t>& seed);
OptionSpec FileOption(std::string_view name, std::string help, std::optional<std::string>& file);
OptionSpec FlagOption(std::string_view name, char letter, std::string help, std::function<void()> set);
OptionSpec HelpOption(bool& help);
OptionSpec VersionOption(bool& version);

// Writes the tool's name and version, as --version asks; returns the exit status.
int PrintVersion();

}  // namespace ombrelis
