#include "io/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "io/file.h"

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// 0666 less the process's umask. Read from /proc so the umask is never changed, even for a moment
// (other threads may create files meanwhile); set and restored only where /proc is missing.
mode_t NewFileMode() {
    mode_t mask = 0;
    bool found = false;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (!found && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                found = true;
            }
        std::fclose(status);
    }
    if (!found) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask & 07777;
}

bool NoWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The file a write to `path` replaces: the file a symbolic link names, otherwise `path` itself.
fs::path Target(const std::string& path) {
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    return target;
}

fs::path DirectoryOf(const fs::path& target) {
    fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// Temporaries this process has staged (CStagedFile): written, synced and closed, waiting for the
// rest of their export. Their lock went with their descriptor, so they are known by name.
std::mutex stagedMutex;
std::set<std::string> stagedPaths;

bool IsStagedHere(const std::string& path) {
    const std::lock_guard<std::mutex> hold(stagedMutex);
    return stagedPaths.count(path) != 0;
}

int ConsultFault(uint64_t position, size_t& count) {
    if (CFile::WriteFault fault = CFile::writeFault()) return fault(position, count);
    return 0;
}

}  // namespace

// One temporary beside a target, from creation to rename; removed when it goes unrenamed.
class CReplacement {
public:
    explicit CReplacement(fs::path target) : target_(std::move(target)) {}
    CReplacement(const CReplacement&) = delete;
    CReplacement& operator=(const CReplacement&) = delete;
    ~CReplacement() {
        if (sink_.fd_ >= 0) ::close(sink_.fd_);
        if (!renamed_ && !sink_.path_.empty()) ::unlink(sink_.path_.c_str());
        unstage();
    }

    CFileSink& sink() { return sink_; }

    // False with `result` filled when no temporary can be made.
    bool create(SReplaceResult& result) {
        const fs::path dir = DirectoryOf(target_);
        RemoveAbandonedReplaceTemporaries(dir.string());
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device seed;
        std::mt19937 draw(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ReplaceTemporaryPrefix;
            for (int i = 0; i < 6; ++i) name += letters[draw() % (sizeof letters - 1)];
            const std::string path = (dir / name).string();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                result.reason = "cannot create a temporary file in " + dir.string() + ": " + ErrnoText(errno);
                return false;
            }
            // Without the lock a later writer could take the file for abandoned; a file system
            // without locks leaves such files to the user.
            ::flock(fd, LOCK_EX | LOCK_NB);
            sink_.fd_ = fd;
            sink_.path_ = path;
            return true;
        }
        result.reason = "cannot create a temporary file in " + dir.string();
        return false;
    }

    // Sync, mode, rename, directory sync. False with `result` filled on failure.
    bool commit(bool existed, mode_t oldMode, SReplaceResult& result) {
        return settle(existed, oldMode, result) && place(result);
    }

    // Synced and given its mode, then closed: it waits for place() under its own name, kept from
    // RemoveAbandonedTemporaries of this process meanwhile.
    bool stage(bool existed, mode_t oldMode, SReplaceResult& result) {
        if (!settle(existed, oldMode, result)) return false;
        {
            const std::lock_guard<std::mutex> hold(stagedMutex);
            stagedPaths.insert(sink_.path_);
        }
        ::close(sink_.fd_);
        sink_.fd_ = -1;
        return true;
    }

    // Renamed over the target and the directory synced.
    bool place(SReplaceResult& result) {
        if (::rename(sink_.path_.c_str(), target_.c_str()) != 0) return fail(errno, WriteErrorText(errno), result);
        renamed_ = true;
        unstage();
        // The rename is on disk only once the directory is; a file system that cannot sync a
        // directory (EINVAL) has nothing more to offer.
        const int dirFd = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL || errno == EROFS;
            const int syncError = errno;
            ::close(dirFd);
            if (!synced) return fail(syncError, "the directory could not be synced: " + ErrnoText(syncError), result);
        }
        return true;
    }

private:
    bool settle(bool existed, mode_t oldMode, SReplaceResult& result) {
        size_t none = 0;
        int error = ConsultFault(sink_.written_, none);
        if (!error && ::fdatasync(sink_.fd_) != 0) error = errno;
        if (error) return fail(error, WriteErrorText(error), result);
        if (::fchmod(sink_.fd_, existed ? oldMode & 07777 : NewFileMode()) != 0) return fail(errno, ErrnoText(errno), result);
        return true;
    }
    void unstage() {
        const std::lock_guard<std::mutex> hold(stagedMutex);
        stagedPaths.erase(sink_.path_);
    }
    static bool fail(int error, const std::string& reason, SReplaceResult& result) {
        result.error = error;
        result.reason = reason;
        return false;
    }

    fs::path target_;
    CFileSink sink_;
    bool renamed_ = false;
};

bool CFileSink::write(const void* data, size_t count) {
    if (error_) return false;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        size_t chunk = count - done;
        if (int fault = ConsultFault(written_, chunk)) {
            error_ = fault;
            return false;
        }
        const ssize_t put = ::write(fd_, in + done, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that makes no progress without an error would loop forever: the disk is full.
            error_ = put < 0 ? errno : ENOSPC;
            return false;
        }
        done += size_t(put);
        written_ += uint64_t(put);
    }
    return true;
}

std::string ReplaceProblem(const std::string& path) {
    if (path.empty()) return "no file name";
    const fs::path target = Target(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return path + (S_ISDIR(old.st_mode) ? " is a directory" : " is not a regular file");
        if (::access(target.c_str(), W_OK) != 0 || NoWriteBits(old.st_mode)) return path + " is read-only";
    }
    const fs::path dir = DirectoryOf(target);
    struct stat dirStat {};
    if (::stat(dir.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode)) return "no directory " + dir.string();
    // Like files, a directory without write permission counts as read-only for everyone.
    if (::access(dir.c_str(), W_OK) != 0 || NoWriteBits(dirStat.st_mode))
        return "the directory " + dir.string() + " is read-only";
    return {};
}

SReplaceResult ReplaceFile(const std::string& path, const FileWriter& write) {
    SReplaceResult result;
    result.reason = ReplaceProblem(path);
    if (!result.reason.empty()) return result;
    const fs::path target = Target(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    CReplacement replacement(target);
    if (!replacement.create(result)) return result;
    if (!write(replacement.sink())) {
        result.error = replacement.sink().error();
        if (result.error) result.reason = WriteErrorText(result.error);
        return result;
    }
    if (!replacement.commit(existed, old.st_mode, result)) return result;
    result.ok = true;
    return result;
}

SReplaceResult ReplaceFileBytes(const std::string& path, const void* data, size_t size) {
    return ReplaceFile(path, [&](CFileSink& sink) { return sink.write(data, size); });
}

CStagedFile::CStagedFile(std::string path) : path_(std::move(path)) {}
CStagedFile::~CStagedFile() = default;
CStagedFile::CStagedFile(CStagedFile&&) noexcept = default;
CStagedFile& CStagedFile::operator=(CStagedFile&&) noexcept = default;

SReplaceResult CStagedFile::stage(const void* data, size_t size) {
    SReplaceResult result;
    result.reason = ReplaceProblem(path_);
    if (!result.reason.empty()) return result;
    const fs::path target = Target(path_);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    auto replacement = std::make_unique<CReplacement>(target);
    if (!replacement->create(result)) return result;
    if (!replacement->sink().write(data, size)) {
        result.error = replacement->sink().error();
        result.reason = WriteErrorText(result.error);
        return result;
    }
    if (!replacement->stage(existed, old.st_mode, result)) return result;
    replacement_ = std::move(replacement);
    result.ok = true;
    return result;
}

SReplaceResult CStagedFile::commit() {
    SReplaceResult result;
    if (!replacement_) {
        result.reason = "nothing was staged";
        return result;
    }
    result.ok = replacement_->place(result);
    return result;
}

int RemoveAbandonedReplaceTemporaries(const std::string& directory) {
    const size_t nameLength = std::strlen(ReplaceTemporaryPrefix) + 6;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(ReplaceTemporaryPrefix, 0) != 0 || name.size() != nameLength) continue;
        if (IsStagedHere(it->path().string())) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
