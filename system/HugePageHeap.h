#pragma once

#include <filesystem>

namespace ombrelis {
// The strings of a big list are spread over hundreds of megabytes. On 4 KiB pages nearly every
// string read also misses the address-translation cache, and every page faults in on its own, which
// slows both making the list and sorting it. glibc's malloc backs its heap with transparent huge
// pages when asked through GLIBC_TUNABLES, which it reads only at start-up; so a program calls this
// first thing in main, and it starts itself once more with that setting added. It returns without
// doing anything where the setting is already there, where the kernel has huge pages turned off, in
// sanitizer builds (their allocator ignores it), or when the restart cannot be made.
void RestartWithHugePageHeap(char** argv);

// Whether huge pages are worth asking for memory that is filled once, as a file's lines are: not on
// a virtual machine whose free memory goes back to its host (free page reporting, from the size of a
// huge page up). There a huge page freed a few seconds before costs the host a fault of its whole
// size when it is handed out again: on the 15-core machine of the figures, 700 MB faulted in by 15
// threads took 0.14 s on such pages against 0.03 s on small ones, and how many of them a command got
// varied with what the command before it freed, so the sort's time swung by 2x from run to run.
// Memory sorted over and over (a benchmark's lists) still gains from huge pages once faulted in.
bool HugePagesPayForFreshMemory();

// Whether a device of the virtio balloon driver in that folder of sysfs reports free pages to the
// host (feature bit 5 of its features file).
bool FreePagesReportedBy(const std::filesystem::path& balloonDriver);

}  // namespace ombrelis
