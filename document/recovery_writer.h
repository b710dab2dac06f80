#pragma once
// CRecoveryWriter: writes the recovery journal on a thread of its own. The user-interface thread
// only queues values (a header, a step whose new records it shares, never touches again); the
// writer encodes them, appends them to the journal file and syncs it, at most once per interval,
// so a step is on disk within two intervals and the editor never waits for the disk.
//
// The journal's file is made as recovery_store.h says (exclusively, locked before its first
// byte, named a journal only once its header is on disk) and stays locked until it is closed or
// removed. A step it cannot write (too large for the limits, or the disk failed) makes the
// journal fall behind: later steps are not written either, the file keeps its whole steps and its
// lock, and unprotected() says so until the journal is removed or a new one begins.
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

struct SRecoveryWriterHooks {
    // After the journal holding step `step` was synced (on the writer thread).
    std::function<void(uint32_t step)> flushed;
    // Syncs the journal's data; fdatasync unless a test fails it on purpose.
    std::function<int(int fd)> sync;
    // Named moments of the journal's life, for tests that stop the editor there: "journal saved"
    // (the save is recorded and synced), "journal removed".
    std::function<void(const char* moment)> reached;
};

class CRecoveryWriter {
public:
    CRecoveryWriter(std::chrono::milliseconds interval, SRecoveryWriterHooks hooks = {});
    ~CRecoveryWriter();  // writes what is queued, then stops
    CRecoveryWriter(const CRecoveryWriter&) = delete;
    CRecoveryWriter& operator=(const CRecoveryWriter&) = delete;

    // A new journal in the store `directory`, starting with `header` (the journal before it is
    // closed, and stays).
    void begin(const std::string& directory, const SJournalHeader& header);
    void step(SJournalStep step);
    // The archive was saved as `saved`: the journal records it, syncs, and is removed. Returns
    // once that is done (the editor reports the save after it).
    void saved(const SJournalSaved& saved);
    // Closes the journal and removes its file (the archive's changes were discarded, or undone).
    void remove();
    // Closes the journal and leaves its file for the next start.
    void close();
    // Waits until everything queued so far is written and synced.
    void drain();

    // Why the journal could not be written; empty while it can. Taken once: the editor says it once.
    std::string takeProblem();
    // The steps since the journal began are not all on their way to disk: it failed or fell behind.
    bool unprotected() const { return behind_; }
    uint32_t flushedStep() const { return flushedStep_; }
    // The journal file being written; empty when none.
    std::string path() const;

private:
    struct SBegin {
        std::string directory;
        SJournalHeader header;
    };
    struct SRemove {};
    struct SClose {};
    using Command = std::variant<SBegin, SJournalStep, SJournalSaved, SRemove, SClose>;

    void queue(Command c);
    void run();
    void apply(Command& c, bool& wrote, uint32_t& lastStep);
    void open(const SBegin& b);
    bool writeAll(const std::vector<uint8_t>& bytes);
    int sync();
    void closeFile(bool removeIt);
    void fail(const std::string& why);

    std::chrono::milliseconds interval_;
    SRecoveryWriterHooks hooks_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Command> queue_;
    bool stopping_ = false;
    bool urgent_ = false;  // a drain waits: write without waiting for the interval
    uint64_t queued_ = 0, done_ = 0;  // commands queued and applied (and synced), for drain()
    std::string problem_;             // guarded by mutex_
    bool problemTaken_ = false;
    std::string path_;                // guarded by mutex_

    // Writer thread only.
    int fd_ = -1;
    std::string directory_;
    std::atomic<bool> behind_{false};
    std::atomic<uint32_t> flushedStep_{0};
    std::thread thread_;
};
