#pragma once
// On Linux an allocation that cannot be met is often granted anyway and the process is later killed
// by the kernel. Large requests are therefore checked against what the machine really has before
// they are made, and refused with EOutOfMemory when they cannot fit.

#include <cstdint>

namespace ombrelis {

// The bytes this process can still obtain: the least of the machine's available memory, what its
// address-space limit leaves, and what its control groups' memory limits leave.
uint64_t AvailableMemoryBytes();

// What the process's address-space limit leaves it, or UINT64_MAX when it has none.
uint64_t AddressSpaceLeftBytes();

// Under an address-space limit, every thread that allocates would reserve a heap of its own (64 MiB
// each in glibc), out of the room that budgets and thread counts are planned from: the threads then
// share one heap. Called before the threads start; without a limit it does nothing.
void ShareHeapUnderAddressLimit();

// The stack each new thread gets by default: the process's stack limit gives it, and
// SizeThreadStacksUnderAddressLimit may lower it.
uint64_t ThreadStackBytes();

// Under an address-space limit, stacks of the stack limit's size (8 MiB by default) would take much
// of the room, and the threads that fit would be few or none: new threads then get a sixteenth of
// what the limit leaves, at least 1 MiB and never more than before. Called before the threads start;
// without a limit it does nothing.
void SizeThreadStacksUnderAddressLimit();

// Raises EOutOfMemory when more than the available memory is asked for.
void EnsureMemoryAvailable(uint64_t bytes);

// For callers that ask ahead, so as to ask less often: raises EOutOfMemory when needed bytes are not
// available, and otherwise returns what is granted, the most of wanted that is available and never
// less than needed. A small need is not refused for want of the room asked ahead.
uint64_t GrantMemory(uint64_t needed, uint64_t wanted);

}  // namespace ombrelis
