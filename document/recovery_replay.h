#pragma once
// Finding the journals that ended editors left, and turning one back into the open archive.
// A journal found is held locked from the scan to the end of its recovery (or until its offer is
// dropped), so two editors started together never both recover it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/recovery_journal.h"

// A journal file this editor holds locked; unlocked when the last holder lets go of it.
class CHeldJournal {
public:
    CHeldJournal(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~CHeldJournal();
    CHeldJournal(const CHeldJournal&) = delete;
    CHeldJournal& operator=(const CHeldJournal&) = delete;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Removes the file (still locked, so nobody takes it meanwhile), if it is still at its path.
    void remove();

private:
    int fd_;
    std::string path_;
};

// What became of the archive file a journal's edits started from.
enum class RecoveryFileState {
    Same,     // the file is as it was saved here (or the archive was never saved and no file is there)
    Changed,  // another file lies at its path now
    Gone,     // no file is at its path any more
};

class CDocument;

struct SRecoveryOffer {
    std::string journalPath;
    SJournalHeader header;
    uint32_t steps = 0;     // step entries the journal holds (their records checked at recovery)
    uint64_t lastTime = 0;  // when the last of them was made
    RecoveryFileState file = RecoveryFileState::Same;
    std::shared_ptr<CHeldJournal> held;
    // Journals of an editor that recovered this one's edits before it ended: they go with it.
    std::vector<std::shared_ptr<CHeldJournal>> replaced;
};

// Journals in the store `directory` that no running editor writes, that hold at least one step
// and do not end with a save, oldest first, each held locked. Journals that have nothing to
// recover (a save recorded, no step) are removed, and so are the save temporaries an ended
// editor left beside their archives (when no running editor has the archive open).
std::vector<SRecoveryOffer> FindRecoveryJournals(const std::string& directory);

// The question the editor asks at start for `offer`.
std::string RecoveryQuestion(const SRecoveryOffer& offer);

// Discard: removes the offered journal (and those it replaces).
void DiscardRecoveryJournal(const SRecoveryOffer& offer);

struct SRecovered {
    bool ok = false;
    std::string problem;        // why nothing was recovered
    uint32_t steps = 0;         // steps recovered
    uint32_t lostSteps = 0;     // steps of a damaged or cut journal that were lost
    uint32_t missingFaces = 0;  // faces of a changed archive file that it no longer holds
    bool asNewArchive = false;  // the archive file changed (or is gone): a new archive, untitled until Save As
    RecoveryFileState file = RecoveryFileState::Same;
    std::string archivePath;    // the file the journal's edits started from
    bool journalRemoved = false;  // this editor's journal holds the recovered state: the old one went
    bool journalKept = false;     // it could not: the old journal stays for the next start
    std::vector<std::string> loadMessages;  // what loading the archive file said
    // For the user: what was recovered and what was lost, empty when all went well.
    std::string summary() const;
};

// Opens, in `document` (a fresh one, not the open one: the caller puts it in place once the user
// has seen what was found), the archive the offered journal names with the journal's last whole
// step applied, as one undoable step of a modified archive. When the archive file is not the one the journal started
// from, the recovered state becomes a new archive beside it (never saved over the changed file),
// untitled until Save As. While recovery is enabled, the journal (with those it replaces) is
// removed once this editor's own journal holds the recovered state on disk, and kept otherwise.
// With recovery off, it is kept.
SRecovered RecoverJournal(CDocument& document, const SRecoveryOffer& offer);
// The same for the journal at `journalPath`, which this call locks for its duration.
SRecovered RecoverJournal(CDocument& document, const std::string& journalPath);
