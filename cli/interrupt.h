#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a job that can stop: while one of these lives, the first such
// signal asks the job, which answers to this object's token on the constructing thread and its
// workers (list/work_cancel.h), to cancel, so that it cleans up what it made; a second
// one ends the program as usual.
#include <csignal>

#include "list/work_cancel.h"

class CCancelOnInterrupt {
public:
    CCancelOnInterrupt();
    ~CCancelOnInterrupt();
    CCancelOnInterrupt(const CCancelOnInterrupt&) = delete;
    CCancelOnInterrupt& operator=(const CCancelOnInterrupt&) = delete;

private:
    CCancelToken token;
    CCancelScope scope;
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};
