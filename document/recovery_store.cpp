/*
 * Finds the per-user recovery directory, makes it private, and opens and names the files kept in
 * it. The path from RecoveryDirectory, empty when there is none, goes to PrepareRecoveryStore,
 * which turns an empty one into a message. That check belongs before OpenStoreFile, whose
 * O_NOFOLLOW guards just the last path component. Journal and lock names both start with
 * StoreStem, so they depend on the exact spelling of the archive path.
 */
#include "document/recovery_store.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

uint64_t PathHash(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

uint64_t RandomBits() {
    uint64_t bits = 0;
    // A short or failed read falls through to std::random_device, which joins two 32-bit draws.
    if (::getrandom(&bits, sizeof bits, 0) == ssize_t(sizeof bits)) return bits;
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}

std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::string RecoveryDirectory() {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) state = std::string(home) + "/.local/state";
    else return {};
    return state + "/pelmora/recovery";
}

std::string PrepareRecoveryStore(const std::string& directory) {
    if (directory.empty()) return "no recovery journal: neither XDG_STATE_HOME nor HOME is set";
    const fs::path dir(directory);
    std::error_code ec;
    // The error is not looked at here: if a parent is still missing, the mkdir below fails and
    // reports it.
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot make the recovery store " + directory + ": " + std::strerror(errno);
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a symbolic link and hide it from the next
    // check.
    if (::lstat(directory.c_str(), &st) != 0)
        return "cannot use the recovery store " + directory + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "the recovery store " + directory + " is a symbolic link: not used";
    if (!S_ISDIR(st.st_mode)) return "the recovery store " + directory + " is no directory: not used";
    if (st.st_uid != ::geteuid()) return "the recovery store " + directory + " belongs to another user: not used";
    // Mode 0755 & 077 leaves 055, so chmod runs; 0700 leaves 0 and is kept.
    if ((st.st_mode & 077) != 0 && ::chmod(directory.c_str(), 0700) != 0)
        return "cannot make the recovery store " + directory + " private: " + std::strerror(errno);
    return {};
}

int OpenStoreFile(const std::string& path, int flags, mode_t mode) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st {};
    // Checked on the descriptor, so the file examined is the one opened, even if the path changes
    // meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        // Set after close, which may itself change errno.
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool StillAtPath(int fd, const std::string& path) {
    struct stat open {}, named {};
    // The open descriptor keeps its inode in use, so a replacement file at the path cannot have
    // the same device and inode pair.
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool SyncDirectory(const std::string& directory) {
    const int dir = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

std::string StoreStem(const std::string& archivePath) { return Hex(PathHash(archivePath)); }

std::string NewJournalName(const std::string& archivePath) {
    return StoreStem(archivePath) + "-" + std::to_string(::getpid()) + "-" + Hex(RandomBits());
}

// Without pid or random part, so every process derives the same lock file for one archive path.
std::string RecoveryLockPath(const std::string& directory, const std::string& archivePath) {
    return directory + "/" + StoreStem(archivePath) + ".lock";
}
