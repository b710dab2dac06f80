#include "document/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "document/recovery.h"
#include "document/recovery_store.h"

namespace {

// Another editor may remove the lock file between this editor's open and its flock (it releases
// by removing while holding): the open is made again, a few times, until the file locked is the
// one at the path.
constexpr int TakeAttempts = 8;

pid_t ReadPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? pid_t(std::atol(text)) : 0;
}

}  // namespace

pid_t ArchiveHolder(const std::string& directory, const std::string& archivePath) {
    const std::string path = RecoveryLockPath(directory, AbsoluteArchivePath(archivePath));
    const int fd = OpenStoreFile(path, O_RDONLY);
    if (fd < 0) return 0;
    pid_t holder = 0;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) holder = ReadPid(fd);
    ::close(fd);
    return holder == ::getpid() ? 0 : holder;
}

bool CArchiveLock::take(const std::string& directory, const std::string& archivePath, pid_t& holder) {
    holder = 0;
    const std::string archive = AbsoluteArchivePath(archivePath);
    if (fd_ >= 0 && archive == archive_) return true;
    release();
    // A store that is not the user's own holds no lock: nobody else can hold one there either.
    if (!PrepareRecoveryStore(directory).empty()) return true;
    const std::string path = RecoveryLockPath(directory, archive);
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        // Never through a symbolic link, never truncating what is there.
        const int fd = OpenStoreFile(path, O_RDWR | O_CREAT);
        if (fd < 0) return true;  // no lock can be had here (a planted link, another user's file)
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            holder = ReadPid(fd);
            ::close(fd);
            if (why == EWOULDBLOCK || holder) return false;
            return true;  // a file system without locks
        }
        if (!StillAtPath(fd, path)) {
            ::close(fd);  // locked a file its holder removed meanwhile: take the one there now
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
            // The lock still holds; only the pid another editor would name is missing.
        }
        fd_ = fd;
        path_ = path;
        archive_ = archive;
        return true;
    }
    return true;  // the file keeps changing under this editor: go on without a lock
}

void CArchiveLock::release() {
    if (fd_ < 0) return;
    // Removed while still held, then unlocked by the close: an editor that opened the file before
    // the removal finds, once it has the lock, that the file is no longer at the path, and opens
    // the path again (take). Unlocking first would let it lock the old file while a third editor
    // creates and locks a new one: two holders.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    archive_.clear();
}
