#pragma once
// The whole command-line tool behind main: the command named by the first argument, run with what
// the build provides, every failure reported on one French line with the exit status.

#include <cstdint>
#include <span>

#include "sort/Algorithms.h"

namespace ombrelis {

// What a build of the tool brings: the sorts it offers, and the room every sort's stack has beyond
// its recursion.
struct CliConfiguration {
  AlgorithmTable algorithms;
  uint64_t stackMargin = kStackMargin;
};

// Whether the command of arguments (the program's arguments after its name) gains from a heap on huge
// pages: bench and sweep sort their lists over and over; the sort command fills its memory once,
// which huge pages do not pay for on every machine (HugePagesPayForFreshMemory).
bool GainsFromHugePageHeap(std::span<char* const> arguments);

// Runs the command of arguments (the program's arguments after its name) and returns the exit
// status: 0 on success, 2 for a mistake on the command line or output that cannot be written, and
// for any other failure 1 (2 for sort, as sort(1) has it).
int RunCli(std::span<char* const> arguments, const CliConfiguration& configuration);

}  // namespace ombrelis
