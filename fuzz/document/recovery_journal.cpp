// Feeds arbitrary bytes to the recovery journal's reader: it must read as far as its entries are
// whole and undamaged and never outside the bytes, whatever the length and count fields say.
#include <cstdint>

#include "document/recovery_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SJournalContents contents = ReadJournalBytes(data, size);
    (void)contents;
    return 0;
}
