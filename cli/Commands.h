#pragma once
// The tool's commands. Each takes the arguments after its name and returns the exit status; errors
// are raised: UsageError for the command line and OutputError for output that cannot be written
// (status 2), Exception for everything else (status 1, or 2 for sort as sort(1) has it).

#include <span>

#include "cli/Cli.h"

namespace ombrelis {

int RunSortCommand(std::span<char* const> arguments, const CliConfiguration& configuration);
int RunBenchCommand(std::span<char* const> arguments, const CliConfiguration& configuration);
int RunSweepCommand(std::span<char* const> arguments, const CliConfiguration& configuration);
int RunGenerateCommand(std::span<char* const> arguments, const CliConfiguration& configuration);

}  // namespace ombrelis
