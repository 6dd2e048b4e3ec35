#pragma once
// What a sort of lines asks the system before it plans: how many more files the process may open,
// and what a file's lines look like from a few samples of it.

#include <cstdint>
#include <optional>
#include <string>

namespace ombrelis {

// The descriptors the process may still open, beyond those it holds; nothing when there is no limit.
std::optional<uint64_t> FreeDescriptors();

// A regular file's size and the terminators found in samples of its start, middle and end.
struct LineSample {
  uint64_t fileBytes = 0;
  uint64_t sampledBytes = 0;
  uint64_t terminators = 0;
};

// Nothing when the file cannot be opened or examined: its reading reports that.
std::optional<LineSample> SampleLines(const std::string& path, char terminator);

}  // namespace ombrelis
