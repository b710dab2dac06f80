#pragma once
// Opening an archive writes hundreds of megabytes of pixels and records into memory that was
// just allocated. Taken in 4 KiB pages, every page costs a fault (several microseconds each on a
// virtual machine), which made a load several times slower than decoding the same faces into
// reused buffers. glibc's allocator takes its memory in transparent huge pages when its tunables
// ask for it, but it reads them only as a program starts; so the programs start themselves once
// more with them set, before anything else happens:
//   hugetlb=1               the heap is advised to use huge pages
//   arena_max=1             worker threads allocate from that same heap
//   mmap_threshold=32 MiB   faces (at most 16 MiB of pixels) come from the heap, not maps of their own
//   top_pad=64 MiB          the heap grows in large steps
// The second start puts GLIBC_TUNABLES back as it was, so programs started from ours get the
// environment the user gave.
#include <optional>
#include <string>

// The tunables to start with, given the current GLIBC_TUNABLES (null when unset); none when the
// user's own tunables already choose the heap's page use.
std::optional<std::string> HugePageHeapTunables(const char* current);

// The executable to start again: the file /proc/self/exe links to, so the second start keeps the
// program's own name in the process table (starting "/proc/self/exe" itself would call it "exe").
// Empty when the link cannot be read.
std::string RestartPath();

// Starts the program again (same executable, same arguments) with the tunables set, unless this
// is that second start, the system has transparent huge pages switched off, or the user's
// tunables decide; returns only when the program goes on as it is.
void StartWithHugePageHeap(char** argv);
