#pragma once
// One progress line on stderr for commands that work through many files or faces:
// "[done/total] current-name  m:ss", rewritten in place and cleared when the work ends. It is
// shown only when stderr is a terminal and --quiet was not given; otherwise nothing is written.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

class CProgress {
public:
    // `shown` false makes every call a no-op.
    CProgress(std::ostream& err, bool shown, uint64_t total);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // Counts one item as begun and names it. Safe to call from several threads. The line is
    // redrawn at most every tenth of a second, and always for the first and the last item.
    void step(const std::string& name);
    // Clears the line (also done by the destructor), so that what follows starts on a clean one.
    void finish();

    // The line's text without the carriage return and clearing codes (for tests).
    static std::string format(uint64_t done, uint64_t total, const std::string& name, double seconds);

private:
    std::ostream& err;
    const bool shown;
    const uint64_t total;
    uint64_t done = 0;
    bool drawn = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
    std::mutex lock;
};
