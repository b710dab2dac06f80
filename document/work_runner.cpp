#include "document/work_runner.h"

namespace {

WorkRunner& Installed() {
    static WorkRunner runner;
    return runner;
}

}  // namespace

void RunWork(const std::string& what, const std::function<void()>& work) {
    if (Installed())
        Installed()(what, work);
    else
        work();
}

void SetWorkRunner(WorkRunner runner) { Installed() = std::move(runner); }
