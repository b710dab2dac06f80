/*
 * Walks `directory` itself, not its subdirectories, and unlinks an entry only once it has passed
 * the tests of name, type, owner and lock. An error while listing ends the walk, and the count so
 * far is returned.
 */
#include "document/save_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* TemporaryPrefix = ".plq-save-";
constexpr size_t TemporaryNameLength = 10 + 6;  // the prefix and mkstemp's six characters

}  // namespace

int RemoveAbandonedSaveTemporaries(const std::string& directory) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(TemporaryPrefix, 0) != 0 || name.size() != TemporaryNameLength) continue;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from
        // stalling the walk.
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
