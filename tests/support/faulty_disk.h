#pragma once
// A disk that takes a budget of bytes and then refuses every write with one error number, as a
// full file system or a file-size limit does: the write that crosses the budget is cut short,
// the next one fails. Installed through the file class's write seam.
#include <cstddef>
#include <cstdint>

#include "io/file.h"

namespace testsupport {

struct SFaultyDisk {
    static inline uint64_t budget = 0;
    static inline int error = 0;
    static inline bool failFlushOnly = false;
    static int fault(uint64_t, size_t& count) {
        if (failFlushOnly) return count == 0 ? error : 0;
        if (budget == 0) return error;
        if (count > budget) count = size_t(budget);
        budget -= count;
        return 0;
    }
};

inline void FailWritesAfter(uint64_t bytes, int error) {
    SFaultyDisk::failFlushOnly = false;
    SFaultyDisk::budget = bytes;
    SFaultyDisk::error = error;
    CFile::setWriteFault(&SFaultyDisk::fault);
}

// Takes every write but refuses the flush that forces them to the disk.
inline void FailFlush(int error) {
    SFaultyDisk::failFlushOnly = true;
    SFaultyDisk::error = error;
    CFile::setWriteFault(&SFaultyDisk::fault);
}

// Removes the fault when it goes out of scope, so a failing test leaves later tests a sound disk.
struct SFaultyDiskScope {
    SFaultyDiskScope(uint64_t bytes, int error) { FailWritesAfter(bytes, error); }
    ~SFaultyDiskScope() { CFile::setWriteFault(nullptr); }
};

}  // namespace testsupport
