#pragma once
// The recovery store: the directory that holds the journals of unsaved edits (recovery_journal.h,
// written by recovery_writer.h, read back by recovery_replay.h) and the locks of open archives
// (archive_lock.h). The recovery code holds these invariants, each with a test that kills or
// stops an editor at the moment it is about (tests/document/recovery_*_test.cpp):
//
//  1. The store is the user's own: a directory of mode 0700 that belongs to the user and is no
//     symbolic link, or there is none. Without XDG_STATE_HOME and HOME there is no store (no
//     shared directory stands in) and no journal, and the editor says so once.
//  2. No file of the store is opened through a symbolic link, handed to a child process, or
//     taken when it is not a regular file of the user. Nothing in the store is truncated.
//  3. A journal is created exclusively, under a name no later process reuses (the archive's hash,
//     the pid and 64 random bits), and it bears its journal name only while its writer holds its
//     lock: it is made under a passing name, locked before its first byte, given its header,
//     synced, and only then renamed. A journal nobody holds belongs to an editor that has ended.
//  4. Writer and reader share one table of limits (recovery_limits.h): a step the reader would
//     refuse is never written. The journal falls behind instead, and the editor says so until the
//     next save.
//  5. A step is reported on disk only after the journal was synced with it; a failed sync is
//     reported like any failed write.
//  6. A save is reported after the archive was written to a temporary file, synced, renamed over
//     the old one and the directory synced. Then the journal records the save (the saved file's
//     size, time, device and inode) and is synced, and only then removed: a journal that ends
//     with a save has nothing to recover, and a kill at any moment recovers the edits or finds
//     nothing to recover.
//  7. An ended editor's journal stays locked by the editor that found it, from the scan at start
//     to the end of its recovery, so two editors never recover the same journal. It is removed
//     only after this editor's own journal holds the recovered state on disk; that journal names
//     the one it replaces, which is never offered again once the replacement holds a whole step.
//  8. An archive's lock is removed from its path while it is still held, and a lock counts only
//     when the file locked is still the one at its path: two editors never both hold it.
//  9. Reading a journal allocates no more than a small multiple of the bytes read, reads the
//     file once, and finds whole steps in one pass. The question at start reads the first entry
//     and the heads of the others, never the records.
// 10. Records of the base file are named by their place in a walk of its tree; records the
//     journal carries, by ids the recorder gives them in order. A face without a record is known
//     by its pixel object while the editor runs (see recovery.h).
#include <sys/types.h>

#include <string>

constexpr const char* JournalExtension = ".journal";
// A journal being made: locked, but without its journal name yet.
constexpr const char* JournalPartExtension = ".part";

// $XDG_STATE_HOME/pelmora/recovery, or ~/.local/state/pelmora/recovery; empty when neither
// variable is set.
std::string RecoveryDirectory();

// Makes `directory` ready as the user's own store: created with mode 0700 when missing (its
// parents as well), group and others' access taken away when present. Returns why it cannot be
// the store (no directory given, a symbolic link, no directory, another user's); empty when ready.
std::string PrepareRecoveryStore(const std::string& directory);

// Opens a file of the store (O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK added to `flags`); -1 with
// errno set when it cannot, or when what is there is not a regular file of this user (EPERM).
int OpenStoreFile(const std::string& path, int flags, mode_t mode = 0600);

// The file at `path` is still the one open as `fd` (nobody removed or replaced it meanwhile).
bool StillAtPath(int fd, const std::string& path);

// Syncs the directory's entries (a created, renamed or removed name); false when it cannot.
bool SyncDirectory(const std::string& directory);

// The first part of the names of an archive's files in the store: a hash of its absolute path.
std::string StoreStem(const std::string& archivePath);
// A journal name no other process uses or will use: stem-pid-random, without extension.
std::string NewJournalName(const std::string& archivePath);
// The lock file that tells other editors who has `archivePath` open.
std::string RecoveryLockPath(const std::string& directory, const std::string& archivePath);
