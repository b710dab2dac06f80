#pragma once
// CRecoveryWriter: writes the recovery journal on a thread of its own. The user-interface thread
// only queues values (a header, a step whose new records it shares, never touches again); the
// writer encodes them, appends them to the journal file and syncs it, at most once per interval,
// so a step is on disk within two intervals and the editor never waits for the disk.
//
// The writer holds an exclusive flock on the journal file it writes: a journal that nobody holds
// belongs to an editor that is no longer running.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "document/recovery_journal.h"

class CRecoveryWriter {
public:
    // `flushed(step)` runs on the writer thread after the journal holding step `step` was synced.
    explicit CRecoveryWriter(std::chrono::milliseconds interval, std::function<void(uint32_t)> flushed = {});
    ~CRecoveryWriter();  // writes what is queued, then stops
    CRecoveryWriter(const CRecoveryWriter&) = delete;
    CRecoveryWriter& operator=(const CRecoveryWriter&) = delete;

    // A new journal file at `path` (replacing one there), starting with `header`.
    void begin(const std::string& path, const SJournalHeader& header);
    void step(SJournalStep step);
    // Closes the journal and removes its file (the archive was saved, or its changes discarded).
    void remove();
    // Closes the journal and leaves its file for the next start.
    void close();
    // Waits until everything queued so far is written and synced.
    void drain();

    // Why the journal could not be written; empty while it can. Taken once: the editor says it once.
    std::string takeProblem();
    bool failed() const { return failed_; }
    uint32_t flushedStep() const { return flushedStep_; }

private:
    struct SBegin {
        std::string path;
        SJournalHeader header;
    };
    struct SRemove {};
    struct SClose {};
    using Command = std::variant<SBegin, SJournalStep, SRemove, SClose>;

    void run();
    void apply(Command& c, bool& wrote, uint32_t& lastStep);
    bool writeAll(const std::vector<uint8_t>& bytes);
    void closeFile(bool removeIt);
    void fail(const std::string& why);

    std::chrono::milliseconds interval_;
    std::function<void(uint32_t)> flushed_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Command> queue_;
    bool stopping_ = false;
    uint64_t queued_ = 0, done_ = 0;  // commands queued and applied (and synced), for drain()

    // Writer thread only.
    int fd_ = -1;
    std::string path_;
    std::string problem_;  // guarded by mutex_
    std::atomic<bool> failed_{false};
    bool problemTaken_ = false;
    std::atomic<uint32_t> flushedStep_{0};
    std::thread thread_;
};
