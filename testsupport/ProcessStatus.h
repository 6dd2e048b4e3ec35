#pragma once
// Sizes the kernel reports for the running process, for tests that bound its memory.

#include <cstdint>
#include <string_view>

namespace ombrelis {

// The size in bytes on the line of /proc/self/status named `field` ("VmSize", "VmHWM", ...), or 0
// when there is no such line.
uint64_t ProcessStatusBytes(std::string_view field);

}  // namespace ombrelis
