#pragma once
// The tool's commands. Each takes the arguments after its name and returns the exit status; errors
// are raised: UsageError for the command line (status 2), Exception for everything else (status 1).

#include <span>

namespace ombrelis {

int RunSortCommand(std::span<char* const> arguments);
int RunBenchCommand(std::span<char* const> arguments);
int RunSweepCommand(std::span<char* const> arguments);
int RunGenerateCommand(std::span<char* const> arguments);

}  // namespace ombrelis
