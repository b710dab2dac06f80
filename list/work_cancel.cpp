/*
 * Keeps one token pointer per thread, which scopes replace and restore and the poll reads; with a
 * null pointer the poll does nothing.
 */
#include "list/work_cancel.h"

namespace {
thread_local const CCancelToken* threadToken = nullptr;
}  // namespace

const CCancelToken* CurrentCancelToken() { return threadToken; }

CCancelScope::CCancelScope(const CCancelToken* token) : previous_(threadToken) { threadToken = token; }
CCancelScope::~CCancelScope() { threadToken = previous_; }

void ThrowIfWorkCancelled() {
    if (threadToken && threadToken->requested()) throw CWorkCancelled();
}
