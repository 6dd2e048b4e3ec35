#pragma once
#include <cstdint>

namespace ombrelis {

// The system's millisecond tick counter: unsigned 32 bits, wrapping to 0 after 2^32 - 1.
uint32_t GetTickCount();

}  // namespace ombrelis
