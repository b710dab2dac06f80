#include "cli/interrupt.h"

#include "list/work_cancel.h"

namespace {
// Only an atomic store: safe in a signal handler.
void AskToCancel(int) { RequestWorkCancel(); }
}  // namespace

CCancelOnInterrupt::CCancelOnInterrupt() {
    ClearWorkCancel();
    struct sigaction action {};
    action.sa_handler = AskToCancel;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second signal takes its usual course
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);
}

CCancelOnInterrupt::~CCancelOnInterrupt() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    ClearWorkCancel();
}
