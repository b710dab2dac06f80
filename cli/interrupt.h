#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a job that can stop: while one of these lives, the first such
// signal asks the job to cancel (list/work_cancel.h), so that it cleans up what it made; a second
// one ends the program as usual.
#include <csignal>

class CCancelOnInterrupt {
public:
    CCancelOnInterrupt();
    ~CCancelOnInterrupt();
    CCancelOnInterrupt(const CCancelOnInterrupt&) = delete;
    CCancelOnInterrupt& operator=(const CCancelOnInterrupt&) = delete;

private:
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};
