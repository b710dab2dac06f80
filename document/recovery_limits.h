#pragma once
// The one table of limits of the recovery journal. The writer consults it before it writes an
// entry and the reader before it accepts one, so the writer never writes what the reader would
// refuse: a step too large for one entry is split over several, and a piece that fits no entry is
// not written at all (the journal falls behind and says so).
#include <cstdint>

struct SJournalLimits {
    // The largest payload of one entry. The reader refuses a larger length field as damage.
    uint64_t entryPayload = uint64_t(1) << 30;
    // The first entry holds a path and a few numbers (and the prints of the base file's faces,
    // 20 bytes each): 64 MiB is far beyond any archive a load can hold.
    uint64_t headerPayload = uint64_t(64) << 20;
    // Deeper folder trees than this are no archive the editor made.
    uint32_t folderDepth = 256;
    // Sides of a face given as pixels (no face of an archive is wider or higher) and its channels.
    uint32_t pixelSide = uint32_t(1) << 24;
    uint32_t pixelChannels = 4;
};

// The limits in force (the defaults above, unless a test chose others).
const SJournalLimits& JournalLimits();

// Tests lower the limits to reach them with small journals; the old ones come back at the end
// of the scope. Set only while no journal is being written or read.
class CJournalLimitsScope {
public:
    explicit CJournalLimitsScope(const SJournalLimits& limits);
    ~CJournalLimitsScope();
    CJournalLimitsScope(const CJournalLimitsScope&) = delete;
    CJournalLimitsScope& operator=(const CJournalLimitsScope&) = delete;

private:
    SJournalLimits saved_;
};
