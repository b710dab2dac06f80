#include "list/work_cancel.h"

#include <atomic>

namespace {
// One long command runs at a time (the document's busy state), so one flag serves it.
std::atomic<bool> cancelRequested{false};
}  // namespace

void RequestWorkCancel() { cancelRequested.store(true); }
void ClearWorkCancel() { cancelRequested.store(false); }
bool WorkCancelRequested() { return cancelRequested.load(); }

void ThrowIfWorkCancelled() {
    if (cancelRequested.load()) throw CWorkCancelled();
}
