#include "document/recovery_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

CRecoveryWriter::CRecoveryWriter(std::chrono::milliseconds interval, std::function<void(uint32_t)> flushed)
    : interval_(interval), flushed_(std::move(flushed)) {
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

void CRecoveryWriter::begin(const std::string& path, const SJournalHeader& header) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(SBegin{path, header});
    ++queued_;
    wake_.notify_all();
}

void CRecoveryWriter::step(SJournalStep s) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(s));
    ++queued_;
    wake_.notify_all();
}

void CRecoveryWriter::remove() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(SRemove{});
    ++queued_;
    wake_.notify_all();
}

void CRecoveryWriter::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(SClose{});
    ++queued_;
    wake_.notify_all();
}

void CRecoveryWriter::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = queued_;
    wake_.notify_all();
    idle_.wait(lock, [&] { return done_ >= target; });
}

std::string CRecoveryWriter::takeProblem() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (problem_.empty() || problemTaken_) return {};
    problemTaken_ = true;
    return problem_;
}

void CRecoveryWriter::fail(const std::string& why) {
    if (!failed_) {
        std::lock_guard<std::mutex> lock(mutex_);
        problem_ = why;
        problemTaken_ = false;
    }
    failed_ = true;
    // What was written stays: its whole steps can still be recovered.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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

void CRecoveryWriter::closeFile(bool removeIt) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (removeIt && !path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

void CRecoveryWriter::apply(Command& c, bool& wrote, uint32_t& lastStep) {
    if (auto* b = std::get_if<SBegin>(&c)) {
        closeFile(false);
        path_ = b->path;
        failed_ = false;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) return fail(std::string("cannot write the recovery journal ") + path_ + ": " + std::strerror(errno));
        ::flock(fd_, LOCK_EX | LOCK_NB);
        if (!writeAll(EncodeJournalHeader(b->header)))
            return fail(std::string("cannot write the recovery journal: ") + std::strerror(errno));
        // The new file's name must survive a crash as well as its bytes.
        const int dir = ::open(std::filesystem::path(path_).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        wrote = true;
    } else if (auto* s = std::get_if<SJournalStep>(&c)) {
        if (fd_ < 0) return;  // no journal, or it failed: the editing goes on without one
        if (!writeAll(EncodeJournalStep(*s)))
            return fail(std::string("cannot write the recovery journal: ") + std::strerror(errno));
        wrote = true;
        lastStep = s->number;
    } else if (std::holds_alternative<SRemove>(c)) {
        closeFile(true);
        failed_ = false;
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
        // At most one sync per interval: steps that come meanwhile are written together.
        const auto due = lastSync + interval_;
        if (!stopping_) wake_.wait_until(lock, due, [&] { return stopping_; });
        std::deque<Command> batch;
        batch.swap(queue_);
        lock.unlock();
        bool wrote = false;
        uint32_t lastStep = 0;
        for (Command& c : batch) apply(c, wrote, lastStep);
        if (wrote && fd_ >= 0) {
            if (::fdatasync(fd_) != 0)
                fail(std::string("cannot write the recovery journal: ") + std::strerror(errno));
            else if (lastStep) {
                flushedStep_ = lastStep;
                if (flushed_) flushed_(lastStep);
            }
        }
        lastSync = std::chrono::steady_clock::now();
        lock.lock();
        done_ += batch.size();
        idle_.notify_all();
    }
}
