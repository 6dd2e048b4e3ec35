#pragma once
// Recursive sorts can nest as deeply as their input makes them. They run on a thread of their own
// whose stack is sized for the worst case of the input at hand, so that no input overflows it.

#include <cstdint>
#include <functional>

namespace ombrelis {

enum class Placement {
  AnyProcessor,      // wherever the system puts the thread
  CallersProcessor,  // on the processor the caller runs on, which has just made the work's data; the
                     // caller only waits meanwhile, and timings do not depend on where the system
                     // would place a new thread (the system chooses where that cannot be asked for)
};

// Runs work on a new thread with a stack of at least stackBytes and waits for it to end. An exception
// thrown by work is raised again here; a stack that cannot be had raises EOutOfMemory.
void RunWithStack(uint64_t stackBytes, const std::function<void()>& work, Placement placement);

}  // namespace ombrelis
