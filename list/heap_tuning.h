#pragma once
// The heap settings the programs start with, set in the running process (mallopt) as the first
// thing main() does; nothing is re-executed and no environment variable is set or read, so a
// debugger, valgrind or an allocator put in with LD_PRELOAD sees the one process as it is.
//
// Opening an archive writes hundreds of megabytes of pixels and records into memory that was
// just allocated; taken afresh from the kernel, every page costs a fault. glibc's defaults give
// every block from 128 KiB on (growing with use up to 32 MiB) a mapping of its own, faulted in page
// by page and unmapped again when freed, and trim the heap's top whenever 128 KiB lie free there.
// So:
//   M_MMAP_THRESHOLD  32 MiB  faces (at most 16 MiB of pixels) come from the heap and are reused
//   M_TOP_PAD         64 MiB  the heap grows in large steps
//   M_TRIM_THRESHOLD 128 MiB  the heap's top is given back only when much of it lies free
// The number of arenas stays glibc's own (one per thread up to eight per core), so the decoding
// workers do not queue behind one heap lock. The faces' pixels and records themselves live in
// memory of our own advised for huge pages (list/face_memory.h): glibc cannot advise its heap at
// run time.
#include <utility>
#include <vector>

// The (mallopt parameter, value) pairs TuneHeap sets.
std::vector<std::pair<int, int>> HeapSettings();

// Sets HeapSettings() with mallopt. False when the allocator refused one (an allocator other
// than glibc's, a sanitizer's), which then keeps its own behaviour: nothing else depends on it.
bool TuneHeap();
