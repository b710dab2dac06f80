#pragma once
// Writing a file for the user without ever destroying the one that is there. Every file the
// program writes on the user's behalf (archives, DDS, PNG, BMP and its alpha companion, .TEX,
// raw pixels, cube pictures, Export All and the folder exports) goes through ReplaceFile:
//
//   1. A temporary file is made in the target's directory (so the rename stays on one file
//      system) under a fresh name ".plq-save-XXXXXX", opened O_CREAT | O_EXCL | O_NOFOLLOW |
//      O_CLOEXEC with mode 0600, and held locked (flock) while it is written. Temporaries in that
//      directory whose lock can be taken were left by a writer that ended; they are removed first.
//   2. The writer writes the file's bytes through the sink, from the start.
//   3. The temporary is synced (fdatasync), given the old file's mode (or 0666 less the umask for
//      a new file) and renamed over the target; a symbolic link at the target is followed, so the
//      file it names is replaced and the link stays. Then the directory is synced, so the rename
//      itself is on disk before the write is reported done.
//   4. On any failure, or an exception out of the writer (a cancelled job), the temporary is
//      removed and the target is left as it was, byte for byte.
//
// A target that is no regular file, a read-only file or a file in a read-only directory (by the
// permission bits, also for a user such as root whom the system would let write) is refused
// before anything is made.
//
// Test seam: the sink's writes and the sync consult CFile's write fault (CFile::setWriteFault in
// io/file.h, with count 0 for the sync), so one installed fault makes the disk full, or a sync
// fail, under every writer alike.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The open temporary a writer writes through.
class CFileSink {
public:
    // Appends count bytes; false when they did not all reach the file (error() says why). After
    // a failure every later write fails too.
    bool write(const void* data, size_t count);
    // The error number of the first failed write or sync; 0 while none failed.
    int error() const { return error_; }
    uint64_t written() const { return written_; }
    // The temporary's descriptor and path, for writers that reopen it by name (the archive's
    // chunk file). Bytes written that way are synced by ReplaceFile all the same.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    friend class CReplacement;
    int fd_ = -1;
    int error_ = 0;
    uint64_t written_ = 0;
    std::string path_;
};

struct SReplaceResult {
    bool ok = false;
    int error = 0;       // the error number of a failed write, sync or rename; 0 otherwise
    std::string reason;  // why not, for "cannot write PATH: <reason>"; empty when ok
};

// Writes `path` through `write`. When `write` returns false the target is left alone and the
// result carries the sink's error (a write that failed) or an empty reason (the writer's own
// refusal, which it reports itself). Exceptions out of `write` leave after the temporary is gone.
using FileWriter = std::function<bool(CFileSink&)>;
SReplaceResult ReplaceFile(const std::string& path, const FileWriter& write);
SReplaceResult ReplaceFileBytes(const std::string& path, const void* data, size_t size);

// Why `path` cannot be replaced ("PATH is read-only", "the directory DIR is read-only", "no
// directory DIR", "PATH is not a regular file"), or empty. ReplaceFile asks this first; a
// caller with long work before the write may ask it earlier.
std::string ReplaceProblem(const std::string& path);

class CReplacement;

// One of many files written together (the files of a folder's DDS export): stage() writes and
// syncs its temporary as ReplaceFile does, commit() then renames it over the target and syncs
// the directory. The caller commits only once every file is staged, so a cancel before that
// leaves no new file; a file destroyed uncommitted takes its temporary with it.
class CStagedFile {
public:
    explicit CStagedFile(std::string path);
    ~CStagedFile();
    CStagedFile(CStagedFile&&) noexcept;
    CStagedFile& operator=(CStagedFile&&) noexcept;

    SReplaceResult stage(const void* data, size_t size);
    SReplaceResult commit();
    bool staged() const { return replacement_ != nullptr; }

private:
    std::string path_;
    std::unique_ptr<CReplacement> replacement_;
};

// Removes the temporaries in `directory` that a writer left when it ended without finishing (a
// killed program, a machine that went down): those whose lock can be taken, that are the user's
// own and regular files. Those a running writer holds stay, and so does every file when its lock
// cannot be asked for. Returns how many went.
int RemoveAbandonedReplaceTemporaries(const std::string& directory);

// The prefix of the temporaries' names; nothing else the program writes starts with it.
constexpr const char* ReplaceTemporaryPrefix = ".plq-save-";
