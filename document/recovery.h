#pragma once
// Recovery of unsaved edits. While enabled for a document (the editor enables it for its own at
// start; plq and the tests do not, unless they test it), every change of its present state is handed to
// the journal writer: the whole tree as names and record ids, and the records no earlier step of
// the journal carried. The journal is cut when the archive is saved (after it records the save)
// and removed when its changes are discarded. recovery_store.h lists the invariants it keeps.
//
// Records are told apart by what they hold: a packed record by its length, its first 8 bytes
// (the record's own CRC-32 and its header) and its last 8 bytes; a face without a record by its
// pixel object, which no command changes in place (they pack what they change).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "document/recovery_store.h"

class CDocument;

struct SRecoveryOptions {
    std::string directory;  // where journals live; RecoveryDirectory() by default
    std::chrono::milliseconds interval{500};  // the least time between two syncs of the journal
    std::function<void(uint32_t step)> flushed;  // on the writer thread, after a step is on disk
    // Tests only: fails the journal's syncs, and hears of named moments of the journal's life
    // ("journal saved", "journal removed"; recovery_replay.h names its own).
    std::function<int(int fd)> sync;
    std::function<void(const char* moment)> reached;
};

// The absolute form of a path as the journal names archives.
std::string AbsoluteArchivePath(const std::string& path);

// Without a store (neither XDG_STATE_HOME nor HOME set) recovery stays off and
// RecoveryTakeProblem says why, once.
void EnableRecovery(CDocument& document, SRecoveryOptions options = {});
// Writes what is queued and stops; a journal not yet removed stays for the next start.
void DisableRecovery(CDocument& document);
// Enables recovery for `document` as it is enabled for `model` (nothing when it is not): a
// document that is to take the model's place.
void EnableRecoveryLike(CDocument& document, const CDocument& model);
bool RecoveryEnabled(const CDocument& document);
std::string RecoveryStoreDirectory(const CDocument& document);

// The document calls these where the history cannot tell: a load has installed every face (the
// state the archive file holds), and New has made an archive that no file holds yet.
void RecoveryBaseLoaded(CDocument& document);
void RecoveryNewArchive(CDocument& document);

// The close question was answered No: the unsaved changes are given up, and so is their journal.
void DiscardRecovery(CDocument& document);

// The archive lock follows the document: taken for its file while it is open, not read-only and
// recovery is enabled (the lock lives in the recovery store), released once it is closed or
// read-only. The open, new, save-as and cancel operations keep it so; nothing else takes it.
void KeepArchiveLock(CDocument& document);

// Why the journal cannot be written, once; empty otherwise.
std::string RecoveryTakeProblem(CDocument& document);
// The archive has unsaved changes that no journal keeps (it cannot be written or fell behind,
// or there is no store): the window says so until the next save.
bool RecoveryUnprotected(const CDocument& document);
// Steps handed to the writer for the present journal, and the last one known to be on disk.
uint32_t RecoveryStepsRecorded(const CDocument& document);
uint32_t RecoveryFlushedStep(const CDocument& document);
// Waits until every step handed over so far is on disk (tests, benchmarks).
void FlushRecovery(CDocument& document);
// This editor's journal holds the present state on disk (after FlushRecovery).
bool RecoveryStateOnDisk(const CDocument& document);
// The journal this editor begins next names `journalName` as the one it replaces.
void RecoveryReplaces(CDocument& document, const std::string& journalName);
// The journal file this editor writes now; empty when none.
std::string RecoveryJournalFile(const CDocument& document);
// Tells the test hook of a named moment, when there is one.
void RecoveryReached(const CDocument& document, const char* moment);
// An archive recovered over a file that changed has no file of its own until Save As: Save must
// not write the name recovery gave it. Cleared by a save, New and Open.
void RecoverySetUntitled(CDocument& document, bool untitled);
bool RecoveredUntitled(const CDocument& document);
