#include "document/work_runner.h"

#include <atomic>

#include "list/work_cancel.h"

namespace {

std::atomic<int> busyScopes{0};

WorkRunner& Installed() {
    static WorkRunner runner;
    return runner;
}

}  // namespace

void RunWork(const std::string& what, WorkCancel cancel, const std::function<void()>& work) {
    if (Installed()) {
        Installed()(what, cancel, work);
    } else {
        // In place, the work answers to the token of the thread it runs on (plq's Ctrl-C).
        CModelBusyScope busy;
        work();
    }
}

bool ModelBusy() { return busyScopes.load() > 0; }

CModelBusyScope::CModelBusyScope() { ++busyScopes; }
CModelBusyScope::~CModelBusyScope() { --busyScopes; }

void SetWorkRunner(WorkRunner runner) { Installed() = std::move(runner); }
