#pragma once
// Stopping a long command half-way. Each job has a cancel token of its own: the window (its
// Cancel button, Escape) or plq's Ctrl-C asks through it, and the job's work polls it between
// faces and rows and, once asked, throws CWorkCancelled. The exception unwinds through the
// operation under way, which takes back what it had changed (CEdit), so a cancelled command leaves
// the archive as it was and no step in the history.
//
// The work finds its token through the thread it runs on: the runner of a job sets it for the
// job's thread (CCancelScope), and the worker pools pass it on to their workers, so a request
// reaches every thread of that job and no other job.
//
// It lives at the bottom layer because the loops that poll it are in every layer above: the face
// packer (codec/), the transforms (imaging/), the archive writer (io/) and the operations.
#include <atomic>
#include <exception>

class CWorkCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

class CCancelToken {
public:
    // Asks the job to stop at its next face or row. Any thread may call it; it is one atomic store,
    // so a signal handler may too.
    void request() { requested_.store(true); }
    bool requested() const { return requested_.load(); }

private:
    std::atomic<bool> requested_{false};
};

// The token of the job the calling thread works for; null when nothing can cancel its work.
const CCancelToken* CurrentCancelToken();

// Makes `token` the calling thread's for its lifetime (the one before comes back after).
class CCancelScope {
public:
    explicit CCancelScope(const CCancelToken* token);
    ~CCancelScope();
    CCancelScope(const CCancelScope&) = delete;
    CCancelScope& operator=(const CCancelScope&) = delete;

private:
    const CCancelToken* previous_;
};

// The poll: throws CWorkCancelled once the calling thread's job has been asked to stop.
void ThrowIfWorkCancelled();
