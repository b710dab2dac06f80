#include "document/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "document/recovery.h"

namespace {

pid_t ReadPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? pid_t(std::atol(text)) : 0;
}

}  // namespace

pid_t ArchiveHolder(const std::string& directory, const std::string& archivePath) {
    const std::string path = RecoveryLockPath(directory, AbsoluteArchivePath(archivePath));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const std::string path = RecoveryLockPath(directory, archive);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock can be had: nobody else can hold one either
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        holder = ReadPid(fd);
        ::close(fd);
        return false;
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

void CArchiveLock::release() {
    if (fd_ < 0) return;
    // Removed while still held, so no other editor takes a file that is about to go.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    archive_.clear();
}
