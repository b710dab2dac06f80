#include "cli/interrupt.h"

#include "list/work_cancel.h"

namespace {
std::atomic<CCancelToken*> interruptible{nullptr};

// Only atomic loads and stores: safe in a signal handler.
void AskToCancel(int) {
    if (CCancelToken* token = interruptible.load()) token->request();
}
}  // namespace

CCancelOnInterrupt::CCancelOnInterrupt() : scope(&token) {
    interruptible.store(&token);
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
    interruptible.store(nullptr);
}
