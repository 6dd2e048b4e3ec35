#pragma once

namespace ombrelis {
// The strings of a big list are spread over hundreds of megabytes. On 4 KiB pages nearly every
// string read also misses the address-translation cache, and every page faults in on its own, which
// slows both making the list and sorting it. glibc's malloc backs its heap with transparent huge
// pages when asked through GLIBC_TUNABLES, which it reads only at start-up; so a program calls this
// first thing in main, and it starts itself once more with that setting added. It returns without
// doing anything where the setting is already there, where the kernel has huge pages turned off, in
// sanitizer builds (their allocator ignores it), or when the restart cannot be made.
void RestartWithHugePageHeap(char** argv);

}  // namespace ombrelis
