#pragma once
// Finding the journals that a killed editor left, and turning one back into the open archive.
#include <cstdint>
#include <string>
#include <vector>

#include "document/recovery_journal.h"

struct SRecoveryOffer {
    std::string journalPath;
    SJournalHeader header;
    uint32_t steps = 0;     // whole steps the journal holds
    uint64_t lastTime = 0;  // when the last of them was made
};

// Journals in `directory` that no running editor writes (nobody holds their lock) and that hold
// at least one whole step, oldest first.
std::vector<SRecoveryOffer> FindRecoveryJournals(const std::string& directory);

// The question the editor asks at start for `offer`.
std::string RecoveryQuestion(const SRecoveryOffer& offer);

struct SRecovered {
    bool ok = false;
    std::string problem;        // why nothing was recovered
    uint32_t steps = 0;         // steps recovered
    uint32_t lostSteps = 0;     // steps of a damaged or cut journal that were lost
    uint32_t missingFaces = 0;  // faces of a changed archive file that it no longer holds
    bool asNewArchive = false;  // the archive file changed (or never existed): a new, unsaved archive
    std::vector<std::string> loadMessages;  // what loading the archive file said
    // For the user: what was recovered and what was lost, empty when all went well.
    std::string summary() const;
};

// Opens the archive the journal at `journalPath` names with the journal's last whole step
// applied, as one undoable step of a modified archive. When the archive file is not the one the
// journal started from, the recovered state becomes a new archive beside it (never saved over
// the changed file). Does not remove the journal.
SRecovered RecoverJournal(const std::string& journalPath);
