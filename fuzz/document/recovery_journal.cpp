// Feeds arbitrary bytes to the recovery journal's readers: they must read as far as the entries
// are whole and undamaged and never outside the bytes, whatever the length and count fields say,
// and allocate no more than a small multiple of what they read (fuzz/run bounds each allocation).
// The bytes are read as given and, through a file in memory, as the start question and a
// recovery read a journal file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "document/recovery_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SJournalContents contents = ReadJournalBytes(data, size);
    (void)contents;
    const int fd = ::memfd_create("journal", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == ssize_t(size)) {
        SJournalSummary summary;
        (void)ReadJournalSummary(fd, summary);
        const SJournalContents fromFile = ReadJournalFd(fd);
        if (fromFile.steps != contents.steps || fromFile.lostSteps != contents.lostSteps) __builtin_trap();
    }
    ::close(fd);
    return 0;
}
