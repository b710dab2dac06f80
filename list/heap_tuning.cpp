/*
 * Applies the glibc heap limits one by one through mallopt.
 */
#include "list/heap_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

std::vector<std::pair<int, int>> HeapSettings() {
#if defined(__GLIBC__)
    return {{M_MMAP_THRESHOLD, 32 << 20}, {M_TOP_PAD, 64 << 20}, {M_TRIM_THRESHOLD, 128 << 20}};
#else
    return {};
#endif
}

bool TuneHeap() {
    bool all = true;
#if defined(__GLIBC__)
    // mallopt stands before `&& all`, so a refused setting does not stop the later ones.
    for (const auto& [parameter, value] : HeapSettings()) all = mallopt(parameter, value) == 1 && all;
#endif
    return all;
}
