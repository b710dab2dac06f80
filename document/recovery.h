#pragma once
// Recovery of unsaved edits. While enabled (the editor enables it at start; plq and the tests
// do not, unless they test it), every change of the open archive's present state is handed to
// the journal writer: the whole tree as names and record ids, and the records no earlier step of
// the journal carried. The journal is cut when the archive is saved and removed when its changes
// are discarded.
//
// Records are told apart by what they hold: a packed record by its length, its first 8 bytes
// (the record's own CRC-32 and its header) and its last 8 bytes; a face without a record by its
// pixel object, which no command changes in place (they pack what they change).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct SRecoveryOptions {
    std::string directory;  // where journals live; RecoveryDirectory() by default
    std::chrono::milliseconds interval{500};  // the least time between two syncs of the journal
    std::function<void(uint32_t step)> flushed;  // on the writer thread, after a step is on disk
};

// $XDG_STATE_HOME/pelmora/recovery, or ~/.local/state/pelmora/recovery.
std::string RecoveryDirectory();
// The journal this process writes for the archive at `archivePath` (an absolute path).
std::string RecoveryJournalPath(const std::string& directory, const std::string& archivePath);
// The lock file that tells other editors who has `archivePath` open.
std::string RecoveryLockPath(const std::string& directory, const std::string& archivePath);
// The absolute form of a path as the journal names archives.
std::string AbsoluteArchivePath(const std::string& path);

void EnableRecovery(SRecoveryOptions options = {});
// Writes what is queued and stops; a journal not yet removed stays for the next start.
void DisableRecovery();
bool RecoveryEnabled();
const std::string& RecoveryStoreDirectory();

// The document calls these where the history cannot tell: a load has installed every face (the
// state the archive file holds), and New has made an archive that no file holds yet.
void RecoveryBaseLoaded();
void RecoveryNewArchive();

// The close question was answered No: the unsaved changes are given up, and so is their journal.
void DiscardRecovery();

// Why the journal cannot be written, once; empty otherwise.
std::string RecoveryTakeProblem();
// Steps handed to the writer for the present journal, and the last one known to be on disk.
uint32_t RecoveryStepsRecorded();
uint32_t RecoveryFlushedStep();
// Waits until every step handed over so far is on disk (tests, benchmarks).
void FlushRecovery();
