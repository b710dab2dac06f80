#pragma once
// The lock that tells editors which archive another running editor has open: a file beside the
// recovery journals, named after the archive's path, holding the pid of the editor that has it
// open under an exclusive flock. A lock whose editor has ended (even killed) holds no flock any
// more and is simply taken over.
#include <string>
#include <sys/types.h>

// The process of another running editor that has `archivePath` open; 0 when none.
pid_t ArchiveHolder(const std::string& directory, const std::string& archivePath);

// This editor's lock: held for one archive at a time.
class CArchiveLock {
public:
    ~CArchiveLock() { release(); }
    // Takes the lock of `archivePath` (releasing any other this editor held). False, with
    // `holder` set, when another running editor holds it.
    bool take(const std::string& directory, const std::string& archivePath, pid_t& holder);
    void release();
    const std::string& archive() const { return archive_; }

private:
    int fd_ = -1;
    std::string path_, archive_;
};
