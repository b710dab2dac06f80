#include "document/recovery_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "document/recovery_store.h"

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// Gives the journal its name without replacing anything already there.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without RENAME_NOREPLACE: a link fails as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

CRecoveryWriter::CRecoveryWriter(std::chrono::milliseconds interval, SRecoveryWriterHooks hooks)
    : interval_(interval), hooks_(std::move(hooks)) {
    thread_ = std::thread([this] { run(); });
}

CRecoveryWriter::~CRecoveryWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    closeFile(false);
}

void CRecoveryWriter::queue(Command c) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(c));
    ++queued_;
    wake_.notify_all();
}

void CRecoveryWriter::begin(const std::string& directory, const SJournalHeader& header) {
    queue(SBegin{directory, header});
}

void CRecoveryWriter::step(SJournalStep s) { queue(std::move(s)); }

void CRecoveryWriter::saved(const SJournalSaved& s) {
    queue(s);
    drain();
}

void CRecoveryWriter::remove() { queue(SRemove{}); }

void CRecoveryWriter::close() { queue(SClose{}); }

void CRecoveryWriter::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = queued_;
    urgent_ = true;
    wake_.notify_all();
    idle_.wait(lock, [&] { return done_ >= target; });
}

std::string CRecoveryWriter::takeProblem() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (problem_.empty() || problemTaken_) return {};
    problemTaken_ = true;
    return problem_;
}

std::string CRecoveryWriter::path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void CRecoveryWriter::fail(const std::string& why) {
    if (!behind_) {
        std::lock_guard<std::mutex> lock(mutex_);
        problem_ = why;
        problemTaken_ = false;
    }
    // What was written stays, with its lock: its whole steps can still be recovered, and no other
    // editor takes the journal of a running one for abandoned.
    behind_ = true;
}

bool CRecoveryWriter::writeAll(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

int CRecoveryWriter::sync() { return hooks_.sync ? hooks_.sync(fd_) : ::fdatasync(fd_); }

void CRecoveryWriter::closeFile(bool removeIt) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path.swap(path_);
    }
    // Removed while still locked: an editor that opened it meanwhile finds, once it has the lock,
    // that the file is no longer at its path, and leaves it.
    if (removeIt && fd_ >= 0 && !path.empty()) ::unlink(path.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (removeIt && !path.empty() && hooks_.reached) hooks_.reached("journal removed");
}

void CRecoveryWriter::open(const SBegin& b) {
    closeFile(false);
    behind_ = false;
    flushedStep_ = 0;
    directory_ = b.directory;
    if (std::string problem = PrepareRecoveryStore(directory_); !problem.empty()) return fail(problem);
    std::vector<uint8_t> header;
    std::string problem;
    if (!EncodeJournalHeader(b.header, header, problem)) return fail(problem);

    // A name of its own, taken exclusively; locked before its first byte.
    std::string name, part;
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        name = directory_ + "/" + NewJournalName(b.header.archivePath);
        part = name + JournalPartExtension;
        fd = OpenStoreFile(part, O_WRONLY | O_CREAT | O_EXCL);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("cannot write the recovery journal " + part + ": " + ErrnoText());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string why = ErrnoText();
        ::unlink(part.c_str());
        ::close(fd);
        return fail("cannot lock the recovery journal " + part + ": " + why);
    }
    fd_ = fd;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = part;
    }
    if (!writeAll(header)) return fail("cannot write the recovery journal: " + ErrnoText());
    if (sync() != 0) return fail("cannot write the recovery journal (sync): " + ErrnoText());
    const std::string journal = name + JournalExtension;
    if (!RenameNoReplace(part, journal)) return fail("cannot name the recovery journal " + journal + ": " + ErrnoText());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = journal;
    }
    // The new name must survive a crash as well as the bytes.
    SyncDirectory(directory_);
}

void CRecoveryWriter::apply(Command& c, bool& wrote, uint32_t& lastStep) {
    if (auto* b = std::get_if<SBegin>(&c)) {
        open(*b);
    } else if (auto* s = std::get_if<SJournalStep>(&c)) {
        // No journal, or it fell behind: the editing goes on without one, and is said to.
        if (fd_ < 0 || behind_) {
            behind_ = true;
            return;
        }
        std::vector<uint8_t> bytes;
        std::string problem;
        if (!EncodeJournalStep(*s, bytes, problem))
            return fail("the recovery journal falls behind: " + problem + "; the changes are unprotected until saved");
        if (!writeAll(bytes)) return fail("cannot write the recovery journal: " + ErrnoText());
        wrote = true;
        lastStep = s->number;
    } else if (auto* saved = std::get_if<SJournalSaved>(&c)) {
        // The save is on disk already; the journal says so before it goes, so that a kill before
        // the removal leaves nothing to recover. It goes whatever became of that.
        if (fd_ >= 0 && writeAll(EncodeJournalSaved(*saved)) && sync() == 0 && hooks_.reached)
            hooks_.reached("journal saved");
        closeFile(true);
        behind_ = false;
    } else if (std::holds_alternative<SRemove>(c)) {
        closeFile(true);
        behind_ = false;
    } else {
        closeFile(false);
    }
}

void CRecoveryWriter::run() {
    auto lastSync = std::chrono::steady_clock::now() - interval_;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() && stopping_) break;
        // At most one sync per interval: steps that come meanwhile are written together. A drain
        // (a save waiting for its record) does not wait.
        const auto due = lastSync + interval_;
        wake_.wait_until(lock, due, [&] { return stopping_ || urgent_; });
        urgent_ = false;
        std::deque<Command> batch;
        batch.swap(queue_);
        lock.unlock();
        bool wrote = false;
        uint32_t lastStep = 0;
        for (Command& c : batch) apply(c, wrote, lastStep);
        if (wrote && fd_ >= 0) {
            if (sync() != 0)
                fail("cannot write the recovery journal (sync): " + ErrnoText() +
                     "; the changes are unprotected until saved");
            else if (lastStep) {
                flushedStep_ = lastStep;
                if (hooks_.flushed) hooks_.flushed(lastStep);
            }
        }
        lastSync = std::chrono::steady_clock::now();
        lock.lock();
        done_ += batch.size();
        idle_.notify_all();
    }
}
